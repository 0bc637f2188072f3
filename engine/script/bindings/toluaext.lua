-- Loaded by tolua++ (-L) before it reads any package file, for the engine's packages
-- and the system's alike.

-- A script handler argument: nil is reported as "value" (tolua++'s nil check), any
-- other non-function as "[not function]"; a function becomes a handler id.
_is_functions['LUA_FUNCTION'] = 'toluaext_isfunction'
_to_functions['LUA_FUNCTION'] = 'toluaext_ref_function'

-- tolua++ pushes every object through a void*, which loses the static type. Engine
-- objects (Ref and its subclasses) must be tracked so that their userdata can be
-- invalidated when they die; the typed pointer lets the C++ side pick the tracked path
-- at compile time and convert to Ref* correctly under any inheritance. Rewriting the
-- generated text is the one hook tolua++ leaves for this: its push lines are built
-- from several pieces, so the whole output is collected and rewritten once.
local generatorWrite = write
local generatorWriteto = writeto
local collected = nil

-- Every package also gets tolua_<Module>_name_types(), naming the script class of each
-- of its classes (toluaext_name_type keeps the engine objects among them), so that an
-- object reached through a base pointer is pushed as what it is. The classes are read off
-- the registrations: tolua_cclass(tolua_S,"<script name>","<C++ type>",...), once or twice
-- per class (with and without a collector).
local function typeNameList(text, module)
    local lines, seen = {}, {}
    for scriptName, cppType in string.gmatch(text, 'tolua_cclass%(tolua_S,"([^"]*)","([^"]*)"') do
        local key = scriptName .. '\0' .. cppType
        if not seen[key] then
            seen[key] = true
            lines[#lines + 1] = string.format(' toluaext_name_type<%s>("%s");\n', cppType, scriptName)
        end
    end
    return '\n/* Script names of the package\'s classes */\n'
        .. 'TOLUA_API void tolua_' .. module .. '_name_types (void)\n{\n'
        .. table.concat(lines) .. '}\n'
end

-- Fast bound calls (see ToluaExt.h): per package, per script class, the methods that get
-- a shim besides their binding. Each is true, or the name of a gate, `bool gate(self)`,
-- that the shim asks first; it declines the object (and the binding does the call) when
-- the gate says no. A shim is called from compiled Lua code through the FFI, so nothing
-- it reaches may enter Lua (handlers, object pushes, the death of an object scripts
-- know): every implementation of each method here, its overrides in engine/ and src/
-- included, was read for that, and debug builds abort if one does (FastCallGuard). A
-- method joins the list only after the same reading; an override that may reach Lua
-- needs a gate that names the classes audited as leaves.
-- Node's setPosition forms all end in the virtual setPosition(point), which SortNode,
-- SortLayer and perspectiveNode override to call their position handlers, and menus and
-- touch widgets override setVisible to reset their touches: both gated.
local fastCalls = {
    engine_scene = {
        Node = {
            getPositionX = true, getPositionY = true,
            setPosition = 'toluaext_is_plain_node',
            setPositionX = 'toluaext_is_plain_node',
            setPositionY = 'toluaext_is_plain_node',
            setVisible = 'toluaext_is_plain_node',
            getScale = true, setScale = true, getScaleX = true, setScaleX = true,
            getScaleY = true, setScaleY = true,
            getRotation = true, setRotation = true,
            getTag = true, setTag = true,
            getZOrder = true, setZOrder = true,
            isVisible = true, getOpacity = true, getChildrenCount = true, isRunning = true,
            isIgnoreAnchorPointForPosition = true, ignoreAnchorPointForPosition = true,
        },
    },
    engine_sprite = {
        Sprite = { isFlipX = true, isFlipY = true },
    },
}

local function fastCallError(where, why)
    error('toluaext: fast call ' .. where .. ': ' .. why, 0)
end

-- The shape of one generated binding, when it is a plain one: self, then numbers and
-- booleans only, an exact count, one number, boolean or nothing back. Returns nil for
-- any other binding.
local function plainShape(body)
    local checks = string.match(body, '\n if %(\n(.-)\n %)\n  goto tolua_lerror;')
    if not checks then
        return nil
    end
    local shape = { params = {} }
    local index = 1
    for line in string.gmatch(checks .. ' ||\n', '%s*(.-) ||\n') do
        if index == 1 then
            shape.selfType = string.match(line, '^!toluaext_isself%(tolua_S,"([^"]+)",&tolua_err,&toluaext_self%)$')
            if not shape.selfType then
                return nil
            end
        elseif string.match(line, '^!toluaext_isnumberv%(tolua_S,' .. index .. ',&tolua_err,&toluaext_number' .. index .. '%)$') then
            shape.params[#shape.params + 1] = 'n'
        elseif string.match(line, '^!tolua_isboolean%(tolua_S,' .. index .. ',0,&tolua_err%)$') then
            shape.params[#shape.params + 1] = 'b'
        elseif string.match(line, '^!toluaext_isnoobj%(tolua_S,' .. index .. ',&tolua_err%)$') then
            shape.done = true
        else
            return nil
        end
        if shape.done then
            break
        end
        index = index + 1
    end
    if not shape.done then
        return nil
    end
    shape.selfDecl, shape.selfCast = string.match(body,
        '\n  ([%w_:<> ]-%*?) self = %(([%w_:<> ]-%*)%)  toluaext_toself%(tolua_S,toluaext_self%);\n#ifndef TOLUA_RELEASE\n  if %(!self%) tolua_error%(tolua_S,"invalid \'self\' in function \'[^\']*\'", NULL%);\n#endif\n')
    local rest, count = string.match(body, '\n#endif\n(  [^#]-)\n }\n return (%d);\n')
    if not shape.selfDecl or not rest then
        return nil
    end
    -- The conversions and the call, as the binding has them: only the way values arrive
    -- and leave differs.
    rest = string.gsub(rest, 'tolua_toboolean%(tolua_S,(%d+),0%)', 'toluaext_boolean%1')
    local pushed
    rest, pushed = string.gsub(rest, '\n   lua_pushnumber%(tolua_S,%(lua_Number%)tolua_ret%);\n', '\n   return (double)tolua_ret;\n')
    if pushed == 1 then
        shape.result = 'n'
    else
        rest, pushed = string.gsub(rest, '\n   tolua_pushboolean%(tolua_S,%(bool%)tolua_ret%);\n', '\n   return (bool)tolua_ret;\n')
        shape.result = pushed == 1 and 'b' or 'v'
    end
    -- Nothing else of Lua's may be left in what the shim runs.
    local probe = string.gsub(rest, 'tolua_ret', '')
    probe = string.gsub(probe, 'toluaext_toint<', '')
    probe = string.gsub(probe, 'toluaext_number%d+', '')
    probe = string.gsub(probe, 'toluaext_boolean%d+', '')
    if (shape.result == 'v') ~= (count == '0') or string.find(probe, 'lua', 1, true) then
        return nil
    end
    shape.code = rest
    return shape
end

-- Finds each listed method's bindings through the open function's registrations (in
-- order; the last registered is what the class table holds) and writes the shims, their
-- descriptions and the install call. A listed method without exactly one plain overload,
-- or with another overload that plain arguments could also reach, stops the build.
local function fastCallCode(text, module)
    local classes = fastCalls[module]
    if not classes then
        return text
    end
    local open = string.match(text, '\nTOLUA_API int tolua_' .. module .. '_open %(lua_State%* tolua_S%)\n{\n(.-\n)}\n')
    if not open then
        return text -- the module's header
    end
    local registered, stack = {}, {}
    for line in string.gmatch(open, '([^\n]*)\n') do
        local name = string.match(line, '^%s*tolua_beginmodule%(tolua_S,"([^"]*)"%);')
        if name or string.match(line, '^%s*tolua_beginmodule%(tolua_S,NULL%);') then
            stack[#stack + 1] = name or ''
        elseif string.match(line, '^%s*tolua_endmodule%(tolua_S%);') then
            stack[#stack] = nil
        else
            local lname, cfunc = string.match(line, '^%s*tolua_function%(tolua_S,"([^"]*)",([%w_]+)%);')
            if lname then
                local key = (stack[#stack] or '') .. '\0' .. lname
                registered[key] = registered[key] or {}
                table.insert(registered[key], cfunc)
            end
        end
    end
    local shims, entries = {}, {}
    local classNames = {}
    for className in pairs(classes) do
        classNames[#classNames + 1] = className
    end
    table.sort(classNames)
    for _, className in ipairs(classNames) do
        local methodNames = {}
        for methodName in pairs(classes[className]) do
            methodNames[#methodNames + 1] = methodName
        end
        table.sort(methodNames)
        for _, methodName in ipairs(methodNames) do
            local gate = classes[className][methodName]
            local where = className .. '.' .. methodName
            local funcs = registered[className .. '\0' .. methodName]
            if not funcs then
                fastCallError(where, 'no such method in package ' .. module)
            end
            local chosen, shape
            for _, cfunc in ipairs(funcs) do
                local body = string.match(text, '\nstatic int ' .. cfunc .. '%(lua_State%* tolua_S%)\n{\n(.-\n)}\n')
                local candidate = body and plainShape(body)
                if candidate then
                    if chosen then
                        fastCallError(where, 'more than one overload takes plain arguments')
                    end
                    chosen, shape = cfunc, candidate
                elseif not body or not string.find(body, '!toluaext_isusertype(tolua_S,2,', 1, true) then
                    -- Other overloads must refuse numbers and booleans in their first argument.
                    fastCallError(where, 'overload ' .. cfunc .. ' might take plain arguments too')
                end
            end
            if not chosen then
                fastCallError(where, 'no overload of a plain shape (numbers, booleans, one result)')
            end
            if gate ~= true and shape.result ~= 'v' then
                fastCallError(where, 'only a method without a result can have a gate')
            end
            local params = { 'void* toluaext_object' }
            for i, kind in ipairs(shape.params) do
                params[#params + 1] = kind == 'n' and ('double toluaext_number' .. (i + 1))
                    or ('bool toluaext_boolean' .. (i + 1))
            end
            local shim = 'toluaext_fast_' .. chosen
            -- noexcept: nothing may unwind through compiled Lua code; a throw stops the
            -- process there instead.
            local lines = {
                '/* Fast call of ' .. chosen .. ' (ToluaExt.h) */\n',
                'static ' .. (shape.result == 'n' and 'double' or shape.result == 'b' and 'bool' or 'int')
                    .. ' ' .. shim .. '(' .. table.concat(params, ', ') .. ') noexcept\n{\n',
                ' engine::FastCallGuard toluaext_guard;\n',
                '  ' .. shape.selfDecl .. ' self = (' .. shape.selfCast .. ') toluaext_object;\n',
            }
            if gate ~= true then
                lines[#lines + 1] = '  if (!' .. gate .. '(self))\n   return 0;\n'
            end
            lines[#lines + 1] = shape.code .. '\n'
            if shape.result == 'v' then
                lines[#lines + 1] = ' return 1;\n'
            end
            lines[#lines + 1] = '}\n\n'
            shims[#shims + 1] = table.concat(lines)
            local typeName = string.gsub(shape.selfType, '^const ', '')
            entries[#entries + 1] = string.format(' { "%s", "%s", "%s", %s, toluaext_shim_address(%s), "%s", \'%s\' },\n',
                typeName, methodName, shape.selfType, funcs[#funcs], shim, table.concat(shape.params), shape.result)
        end
    end
    local code = '\n/* Fast bound calls (ToluaExt.h) */\n' .. table.concat(shims)
        .. 'static const ToluaextFastCall toluaext_fast_calls[] = {\n' .. table.concat(entries) .. '};\n\n'
    local replaced
    text, replaced = string.gsub(text, '\n/%* Open function %*/\n', function(head)
        return code .. head
    end, 1)
    if replaced ~= 1 then
        fastCallError(module, 'no open function')
    end
    text = string.gsub(text, '\n toluaext_install_fast_index%(tolua_S%);\n', function(line)
        return '\n toluaext_install_fast_calls(tolua_S, toluaext_fast_calls, '
            .. #entries .. ');' .. line
    end, 1)
    return text
end

-- The type checks go through a cache of positive answers (see ToluaExt.h); the answers
-- and error texts are tolua++'s own.
local function rewrite(text)
    local module = string.match(text, 'TOLUA_API int%s+tolua_([%w_]*)_open')
    text = string.gsub(text, 'tolua_pushusertype%(tolua_S,%(void%*%)', 'toluaext_pushusertype(tolua_S,')
    -- std::string arguments and results keep their length (tolua++ goes through a C
    -- string, which ends at the first NUL).
    text = string.gsub(text, 'tolua_pushcppstring%(tolua_S,%(const char%*%)([^;\n]-)%);', 'toluaext_pushcppstring(tolua_S,%1);')
    text = string.gsub(text, 'tolua_tocppstring%(tolua_S,', 'toluaext_tocppstring(tolua_S,')
    text = string.gsub(text, 'tolua_isusertype%(tolua_S,', 'toluaext_isusertype(tolua_S,')
    text = string.gsub(text, 'tolua_isusertable%(tolua_S,', 'toluaext_isusertable(tolua_S,')
    -- The invalid-self check comes before the arguments are converted, so that a
    -- function argument is not made into a handler that nothing would ever release.
    text = string.gsub(text,
        '(\n  [^\n]- self = %([^\n]-%)  tolua_tousertype%(tolua_S,1,0%);)([^#{}]*)(\n#ifndef TOLUA_RELEASE\n  if %(!self%) tolua_error%([^\n]*\n#endif)',
        '%1%3%2')
    -- Script ownership (see ToluaExt.h): new() gives the script the first reference,
    -- new_local() and the class call give it to the collected userdata; collectors hand
    -- back only that; retain, release, autorelease and delete are counted and checked.
    text = string.gsub(text, '(Mtolua_new%b();\n%s*)toluaext_pushusertype%(', '%1toluaext_pushnew(')
    text = string.gsub(text,
        'toluaext_pushnew%(([^\n]-)%);\n%s*tolua_register_gc%(tolua_S,lua_gettop%(tolua_S%)%);',
        'toluaext_pushcollected(%1);')
    text = string.gsub(text,
        '(static int tolua_collect_[%w_]+ %(lua_State%* tolua_S%)\n{\n[^\n]*\n%s*)Mtolua_delete%(self%);',
        '%1toluaext_collect(self);')
    text = string.gsub(text, 'Mtolua_delete%(self%);', 'toluaext_delete(tolua_S,self);')
    text = string.gsub(text, 'self%->retain%(%);', 'toluaext_retain(tolua_S,self);')
    text = string.gsub(text, 'self%->release%(%);', 'toluaext_release(tolua_S,self);')
    text = string.gsub(text, 'self%->autorelease%(%)', 'toluaext_autorelease(tolua_S,self)')
    -- The checks and conversions of every call, with their common case inline
    -- (after the rewrites above, which match tolua++'s names).
    text = string.gsub(text, 'tolua_isnoobj%(tolua_S,', 'toluaext_isnoobj(tolua_S,')
    text = string.gsub(text, 'tolua_isnumber%(tolua_S,', 'toluaext_isnumber(tolua_S,')
    text = string.gsub(text, 'tolua_tonumber%(tolua_S,', 'toluaext_tonumber(tolua_S,')
    text = string.gsub(text, 'tolua_tousertype%(tolua_S,', 'toluaext_tousertype(tolua_S,')
    text = string.gsub(text, 'tolua_pushnumber%(tolua_S,', 'lua_pushnumber(tolua_S,')
    -- Each function's checks keep what they read for its conversions: self's userdata
    -- block, and the value of each required number (every conversion runs after every
    -- check passed). A self whose check does not pass through the cache leaves the block
    -- null, and its conversion is tolua++'s.
    text = string.gsub(text, '(static int [%w_]+%(lua_State%* tolua_S%)\n{\n)(.-\n}\n)', function(head, body)
        local locals = {}
        if string.find(body, '!toluaext_isusertype(tolua_S,1,"', 1, true)
            and string.find(body, 'toluaext_tousertype(tolua_S,1,0)', 1, true) then
            body = string.gsub(body, '!toluaext_isusertype%(tolua_S,1,("[^"]*"),0,&tolua_err%)',
                '!toluaext_isself(tolua_S,%1,&tolua_err,&toluaext_self)')
            body = string.gsub(body, 'toluaext_tousertype%(tolua_S,1,0%)', 'toluaext_toself(tolua_S,toluaext_self)')
            locals[#locals + 1] = ' void* toluaext_self = nullptr;\n'
        end
        local numbers = {}
        for n in string.gmatch(body, '!toluaext_isnumber%(tolua_S,(%d+),0,&tolua_err%)') do
            numbers[n] = true
        end
        for n in pairs(numbers) do
            body = string.gsub(body, '!toluaext_isnumber%(tolua_S,' .. n .. ',0,&tolua_err%)',
                '!toluaext_isnumberv(tolua_S,' .. n .. ',&tolua_err,&toluaext_number' .. n .. ')')
            body = string.gsub(body, 'toluaext_tonumber%(tolua_S,' .. n .. ',0%)', 'toluaext_number' .. n)
            locals[#locals + 1] = ' lua_Number toluaext_number' .. n .. ' = 0;\n'
        end
        if #locals == 0 then
            return nil
        end
        table.sort(locals)
        return head .. table.concat(locals) .. body
    end)
    -- Numbers given to integer and enumeration parameters convert without undefined
    -- behaviour (NaN, out of range): toluaext_toint.
    local function integral(cast, number)
        if cast == 'float' or cast == 'double' or cast == 'bool' then
            return nil
        end
        if cast == 'int' or cast == 'unsigned' or cast == 'unsigned int' or cast == 'long'
            or cast == 'unsigned long' or cast == 'short' or cast == 'unsigned short'
            or cast == 'char' or cast == 'unsigned char' or cast == 'signed char' or cast == 'long long'
            or cast == 'unsigned long long' then
            return '(toluaext_toint<' .. cast .. '>(' .. number .. '))'
        end
        -- An enumeration: through int, as tolua++ passes them.
        return '((' .. cast .. ') toluaext_toint<int>(' .. number .. '))'
    end
    local function throughInt(cast, number)
        return '((' .. cast .. ') toluaext_toint<int>(' .. number .. '))'
    end
    text = string.gsub(text, '%(%(([%w_: ]-)%)%s*%(int%)%s*(toluaext_tonumber%b())%)', throughInt)
    text = string.gsub(text, '%(%(([%w_: ]-)%)%s*%(int%)%s*(toluaext_number%d+)%)', throughInt)
    text = string.gsub(text, '%(%(([%w_: ]-)%)%s*(toluaext_tonumber%b())%)', integral)
    text = string.gsub(text, '%(%(([%w_: ]-)%)%s*(toluaext_number%d+)%)', integral)
    -- Method lookups through a per-class cache (toluaext_install_fast_index), installed
    -- once the package's classes are all registered.
    if module then
        text = string.gsub(text,
            '(TOLUA_API int tolua_' .. module .. '_open %(lua_State%* tolua_S%)\n{\n.-\n tolua_endmodule%(tolua_S%);\n)( return 1;\n})',
            '%1 toluaext_install_fast_index(tolua_S);\n%2', 1)
    end
    if module then
        text = fastCallCode(text, module)
    end
    text = string.gsub(text, '#include "tolua%+%+%.h"\n',
        '#include "tolua++.h"\n#include "engine/script/tolua/ToluaExt.h"\n', 1)
    if not string.find(text, 'engine/script/tolua/ToluaExt.h', 1, true) then
        -- The header of a module names lua_State; make it stand on its own.
        text = '#pragma once\n#include "tolua++.h"\n' .. text
        if module then
            text = text .. 'TOLUA_API void tolua_' .. module .. '_name_types (void);\n'
        end
    elseif module then
        text = text .. typeNameList(text, module)
    end
    return text
end

-- tolua++ loads this file through a preprocessor that turns every "..." followed by
-- a closing parenthesis into a local table named arg, so only arg is used below.
function write(...)
    if collected and type(arg[1]) ~= 'userdata' then
        for i = 1, arg.n do
            collected[#collected + 1] = tostring(arg[i])
        end
        return true
    end
    return generatorWrite(unpack(arg, 1, arg.n))
end

function writeto(name)
    if name == nil and collected then
        local text = table.concat(collected)
        collected = nil
        generatorWrite(rewrite(text))
        return generatorWriteto()
    end
    local f, err, code = generatorWriteto(name)
    if name ~= nil and f then
        collected = {}
    end
    return f, err, code
end

-- The engine's enumerations are numbers in scripts (the tables in engine_geometry.pkg
-- name them); the generated code casts to and from the enumeration.
_basic['TextHAlignment'] = 'number'
_basic['TextVAlignment'] = 'number'
_basic['engine::TextHAlignment'] = 'number'
_basic['engine::TextVAlignment'] = 'number'
