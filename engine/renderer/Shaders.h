#pragma once

namespace engine::shaders {

// Sources of the built-in programs, usable for custom programs too. Attributes: a_position
// (index 0), a_color (1), a_texCoord (2); uniforms: u_MVPMatrix, u_texture.

// Supplies v_fragmentColor (vec4) and v_texCoord (vec2).
extern const char* const kPositionTextureColorVert;
extern const char* const kPositionTextureColorFrag;
// Supplies v_texCoord only: the texture as it is, no colour.
extern const char* const kPositionTextureVert;
extern const char* const kPositionTextureFrag;
// Discards fragments whose alpha is not above u_alpha_value.
extern const char* const kPositionTextureColorAlphaTestFrag;
// Supplies v_fragmentColor.
extern const char* const kPositionColorVert;
extern const char* const kPositionColorFrag;
// Glyph coverage in the texture's alpha, tinted by the vertex colour.
extern const char* const kPositionTextureA8ColorFrag;
// Position only; colour from the uniform u_color (immediate primitives).
extern const char* const kPositionUColorVert;
extern const char* const kPositionUColorFrag;

} // namespace engine::shaders
