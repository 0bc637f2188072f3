/*
 * Holds the GLSL ES sources from which the shader cache builds its programs. Each vertex shader
 * places a_position by u_MVPMatrix alone and passes on whatever colour or texture coordinates its
 * fragment shader reads. The attribute and uniform names must match those the program class binds
 * and looks up.
 */
#include "engine/renderer/Shaders.h"

namespace engine::shaders {

const char* const kPositionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Each channel is multiplied, so a vertex colour of 1.0 throughout leaves the texel as it is.
const char* const kPositionTextureColorFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);
}
)";

// Has no a_color, so the colour attribute need not be bound or interpolated.
const char* const kPositionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

const char* const kPositionTextureFrag = R"(
precision lowp float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

// The test looks at the texel's alpha before the vertex colour is applied, so fading a sprite does
// not change its cut-out shape. With a threshold of 0, only fully transparent texels are
// discarded.
const char* const kPositionTextureColorAlphaTestFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_alpha_value;
void main()
{
    vec4 texColor = texture2D(u_texture, v_texCoord);
    if (texColor.a <= u_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

const char* const kPositionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const char* const kPositionColorFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Only the texture's alpha is used: vertex alpha 0.5 over texel alpha 0.5 gives 0.25, while the
// vertex's red, green and blue pass through unscaled.
const char* const kPositionTextureA8ColorFrag = R"(
precision lowp float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(u_texture, v_texCoord).a);
}
)";

const char* const kPositionUColorVert = R"(
attribute vec4 a_position;
uniform mat4 u_MVPMatrix;
void main()
{
    gl_Position = u_MVPMatrix * a_position;
}
)";

// One colour serves the whole draw call, so a change of colour needs a uniform write between
// draws.
const char* const kPositionUColorFrag = R"(
precision lowp float;
uniform vec4 u_color;
void main()
{
    gl_FragColor = u_color;
}
)";

} // namespace engine::shaders
