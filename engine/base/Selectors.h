#pragma once

namespace engine {

class Ref;
class Node;

// Callbacks are (target, member function) pairs. A member function of a class derived
// from Ref is converted to one of these with the macros below; the call goes through the
// Ref base of the target, so the derived class may have other bases before Ref.
using SEL_SCHEDULE = void (Ref::*)(float);
using SEL_CallFunc = void (Ref::*)();
using SEL_CallFuncN = void (Ref::*)(Node*);
using SEL_CallFuncO = void (Ref::*)(Ref*);

} // namespace engine

#define schedule_selector(SELECTOR) static_cast<engine::SEL_SCHEDULE>(&SELECTOR)
#define callfunc_selector(SELECTOR) static_cast<engine::SEL_CallFunc>(&SELECTOR)
#define callfuncN_selector(SELECTOR) static_cast<engine::SEL_CallFuncN>(&SELECTOR)
#define callfuncO_selector(SELECTOR) static_cast<engine::SEL_CallFuncO>(&SELECTOR)
