/*
 * Supplies GLSL for lit surfaces, depth-only drawing, the sky and overlays as string pieces that
 * are joined and compiled at run time. In the lit program, kLitFragment calls functions it does
 * not define, so both the curve and the reflection pieces have to precede it, and macros such as
 * HDR_TARGET have to come before the first piece that tests them. Colour is made linear on the way
 * in, lit there, then encoded for display before fog is mixed in. The sky and overlay pieces stand
 * apart from this and write their colours without either gamma curve.
 */
#pragma once
// GLSL bodies without a #version line: the renderer prefixes "#version 330 core" or
// "#version 300 es" with precisions, so nothing here may go beyond both.
namespace eng::glsl {

// The 2.2 display curve without pow(), which llvmpipe turns into log2 + exp2 on every
// channel: fitted on [0, 1], within a fifth of an 8-bit step each way and under half a
// step for a round trip. Values above white (float targets) need the exact curve.
inline constexpr const char* kGammaCurves = R"(
vec3 linearFromGamma(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return c * c * (0.37228 + 0.89735 * sqrt(c) - 0.27119 * c);
}
vec3 gammaFromLinear(vec3 x) {
    x = clamp(x, 0.0, 1.0);
    vec3 r2 = sqrt(x), r4 = sqrt(r2), r8 = sqrt(r4);
    return 0.94451 * r2 + 0.12895 * r4 - 0.02052 * r8 - 0.05380 * x;
}
#ifdef HDR_TARGET
vec3 sceneFromGamma(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 sceneToGamma(vec3 x) { return pow(max(x, vec3(0.0)), vec3(1.0 / 2.2)); }
#else
vec3 sceneFromGamma(vec3 c) { return linearFromGamma(c); }
vec3 sceneToGamma(vec3 x) { return gammaFromLinear(x); }
#endif
)";

// The position is built in the same two steps as in kPrepassVertex, uModel first and then
// uViewProj; merging the matrices in just one of them would change the rounding and break the
// match that invariant promises. The normal is normalised before the shadow offset, so
// uShadowNormalOffset stays a world distance whatever the model's scale. Only aColor goes through
// the 2.2 curve, since uColor is linear already: a vertex value of 0.5 becomes about 0.218 before
// the tint. uUvST scales, then shifts: uv 0.5 with scale 2 and offset 0.25 gives 1.25.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;
uniform vec4 uUvST;
uniform vec4 uColor;         // rgb linear, alpha as is
invariant gl_Position;       // the depth pre-pass must land on the very same depths
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;             // linear albedo and alpha, texture aside
out vec3 vShadow;            // the sun's projection is orthographic: no divide
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vec3 n = normalize(uNormalMat * aNormal);
    vWorld = w.xyz;
    vNormal = n;
    vUv = aUv * uUvST.xy + uUvST.zw;
    // Linear once a vertex instead of once a pixel: colours are flat across the town's faces.
    vColor = vec4(pow(max(aColor.rgb, vec3(0.0)), vec3(2.2)) * uColor.rgb, aColor.a * uColor.a);
    // Pushing the lookup point out along the normal removes shadow acne on slopes.
    vShadow = (uShadowMatrix * vec4(w.xyz + n * uShadowNormalOffset, 1.0)).xyz;
    gl_Position = uViewProj * w;
}
)";

// Kind 1 skips lighting but still gets the roll-off and fog; kind 3 adds its emission before the
// reflection is blended over it. Shadow dims the sun's diffuse and specular parts, never ambient
// or sky: with strength 0.5 and one of three taps lit, the factor is 0.667. The roll-off leaves
// values up to 0.8 alone, then turns 1.0 into 0.833 and 2.0 into 0.909, approaching 1. Fog is
// mixed after encoding because its colour is in display space; f is the share of surface left, so
// a = 1.2, b = 0.02 gives 1 at distance 10, 0.5 at 35 and 0 at 60.
inline constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vShadow;
uniform sampler2D uTex;
uniform int uKind;           // 0 lit, 1 unlit, 2 transparent, 3 emissive
uniform vec3 uEmission;      // linear
uniform float uSmooth;
uniform float uMetal;
uniform vec2 uSpecular;      // shininess, its energy normalisation
uniform vec3 uSunDir;        // towards the sun
uniform vec3 uSunColor;      // colour * intensity, linear
uniform vec3 uAmbient;       // linear
uniform vec3 uSkyTop;        // linear, already scaled by the sky light intensity
uniform vec3 uSkyGround;
uniform vec3 uCamPos;
// Every fog mode as clamp(a - b d) * 2^-(c d + e d^2) of the distance d, set per frame, so a
// pixel pays at most one exp2 instead of every mode's branch (llvmpipe runs them all); the
// exp2 only in the program for the exponential modes (FOG_CURVE).
uniform vec2 uFogLinear;     // a, b: (1, 0) when the fog is not linear
uniform vec2 uFogCurve;      // c, e: (0, 0) when it is not exponential
uniform vec3 uFogColor;      // display space
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform vec4 uShadowRegion;  // the part of the map drawn this frame, in map uv
uniform vec2 uShadowTexel;
layout(location = 0) out vec4 oColor;

// Untextured draws have a program without the fetch (see sunShadow).
vec4 surfaceAlbedo() {
#ifdef ALBEDO_TEXTURE
    vec4 t = texture(uTex, vUv);
    return vColor * vec4(linearFromGamma(t.rgb), t.a);
#else
    return vColor;
#endif
}

// Draws that cannot be in shadow use a program without the lookups: llvmpipe runs
// both sides of every branch, so a uniform switch would not save them.
float sunShadow() {
#ifndef SUN_SHADOW
    return 1.0;
#else
    vec3 p = vShadow;
    // Outside the region drawn this frame the map holds nothing: no shadow there. A product
    // of steps, not an early return, which would cost its own masks.
    vec2 in2 = step(uShadowRegion.xy, p.xy) * step(p.xy, uShadowRegion.zw);
    float inside = in2.x * in2.y * step(p.z, 1.0);
    // Three bilinear compares on a triangle a texel out: a soft edge without the stair
    // steps of a single hardware-filtered tap.
    vec2 o = uShadowTexel;
    float s = texture(uShadowMap, vec3(p.xy + o * vec2(0.0, -1.0), p.z));
    s += texture(uShadowMap, vec3(p.xy + o * vec2(-0.866, 0.5), p.z));
    s += texture(uShadowMap, vec3(p.xy + o * vec2(0.866, 0.5), p.z));
    return mix(1.0, s * (1.0 / 3.0), uShadowStrength * inside);
#endif
}

vec3 litColour(vec3 albedo, vec3 n, vec3 toCam) {
    float ndl = max(dot(n, uSunDir), 0.0);
    float sh = sunShadow(); // where ndl is 0 the sun adds nothing either way
    vec3 sky = mix(uSkyGround, uSkyTop, n.y * 0.5 + 0.5);
    vec3 h = normalize(uSunDir + toCam);
    float specular = pow(max(dot(n, h), 0.0), uSpecular.x) * uSpecular.y * ndl;
    vec3 specCol = mix(vec3(0.04), albedo, uMetal) * uSmooth;
    vec3 diffuse = albedo * (1.0 - 0.9 * uMetal);
    return diffuse * (uAmbient + sky + uSunColor * ndl * sh) + specCol * specular * uSunColor * sh;
}

vec3 toDisplay(vec3 col, float dist) {
    // Gentle roll-off instead of a hard clip on bright highlights (the
    // post-processing pass tone-maps HDR output itself).
#ifndef HDR_TARGET
    col = col / (1.0 + max(col - 0.8, vec3(0.0)));
#endif
    vec3 display = sceneToGamma(col);
    float f = clamp(uFogLinear.x - uFogLinear.y * dist, 0.0, 1.0);
#ifdef FOG_CURVE
    f *= exp2(-(uFogCurve.x + uFogCurve.y * dist) * dist);
#endif
    return mix(uFogColor, display, f);
}

void main() {
    vec4 base = surfaceAlbedo();
    vec3 toCam = uCamPos - vWorld;
    float dist = length(toCam);
    vec3 col;
    if (uKind == 1) {
        col = base.rgb;
    } else {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 v = toCam / max(dist, 1e-6);
        col = litColour(base.rgb, n, v);
        if (uKind == 3) col += uEmission;
        col = environmentReflection(col, n, v, base.rgb, uSmooth, uMetal);
    }
    oColor = vec4(toDisplay(col, dist), base.a);
}
)";

// Depths of the opaque surfaces before they are lit, so each pixel is lit once.
inline constexpr const char* kPrepassVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
invariant gl_Position;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    gl_Position = uViewProj * w;
}
)";

// Put before kLitFragment, after kGammaCurves: the reflection probe's cube map on
// glossy surfaces that ask for it (their own program, as with the shadow lookups).
inline constexpr const char* kLitExtras = R"(
uniform samplerCube uEnvMap;
uniform float uEnvStrength;
vec3 environmentReflection(vec3 col, vec3 n, vec3 v, vec3 albedo, float gloss, float metal) {
#ifndef ENV_REFLECTION
    return col;
#endif
    vec3 r = reflect(-v, n);
    vec3 env = linearFromGamma(textureLod(uEnvMap, r, (1.0 - gloss) * 5.0).rgb);
    float m = 1.0 - max(dot(n, v), 0.0), m2 = m * m;
    float fres = m2 * m2 * m;
    vec3 f0 = mix(vec3(0.08), albedo, metal);
    vec3 k = clamp((f0 + (1.0 - f0) * fres) * gloss * uEnvStrength, 0.0, 1.0);
    return col * (1.0 - k) + env * k;
}
)";

// Multiplies by one combined matrix and is not declared invariant, so its depths need not equal
// kLitVertex's to the last bit. A pass that is followed by an equal-depth test has to use
// kPrepassVertex instead.
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uMVP;
void main() { gl_Position = uMVP * vec4(aPos, 1.0); }
)";

// The constant colour carries no information: depth comes from rasterisation, as the shader
// neither writes gl_FragDepth nor discards. There is no alpha test either, so a surface with
// see-through texels fills the depth map as a solid one.
inline constexpr const char* kDepthFragment = R"(
layout(location = 0) out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

// Needs a draw of three vertices and no attributes: ids 0, 1 and 2 give the corners (-1, -1), (3,
// -1) and (-1, 3), whose overhang is clipped away. With z equal to w the depth lands on the far
// limit, so against a buffer cleared to 1 the depth test has to accept equal values; a strict less
// would reject the whole sky.
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInvViewProj;
out vec4 vFar;
void main() {
    // One triangle covering the screen, on the far plane. The far point before the divide
    // is linear across the screen, so it is found per vertex rather than per pixel.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vFar = uInvViewProj * vec4(p, 1.0, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The divide by w waits until here because only the undivided point interpolates linearly. Both
// gradient branches start from uHorizon at y = 0, so no seam shows, and the ground colour is
// complete at y = -0.35. The two exp2 terms are the cosine to the sun raised to 900 and to 40: one
// degree off, the disc still adds about 1.05 times the sun colour, while at five degrees it adds
// 0.04 and the halo 0.10. The 1e-6 floor keeps log2 defined for directions facing away from the
// sun, where both terms fade to practically nothing.
inline constexpr const char* kSkyFragment = R"(
in vec4 vFar;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
layout(location = 0) out vec4 oColor;
void main() {
    vec3 dir = normalize(vFar.xyz / vFar.w - uCamPos);
    float y = dir.y;
    vec3 c = y >= 0.0 ? mix(uHorizon, uTop, pow(y, 0.6)) : mix(uHorizon, uGround, smoothstep(0.0, 0.35, -y));
    // Disc and halo share one log2 (pow would take it twice).
    float l = log2(max(dot(dir, uSunDir), 1e-6));
    c += uSunColor * (exp2(900.0 * l) * 1.2 + exp2(40.0 * l) * 0.12);
    oColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";

// vPix keeps the position from before uMVP, so the uClip rectangle of the CLIP variant has to be
// in the same units as aPos, ordered min x, min y, max x, max y. With uFlipV set, v = 0.25 samples
// at 0.75.
inline constexpr const char* kOverlayVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMVP;
uniform int uFlipV;
out vec2 vUv;
out vec4 vColor;
out vec2 vPix;
void main() {
    vUv = uFlipV != 0 ? vec2(aUv.x, 1.0 - aUv.y) : aUv;
    vColor = aColor;
    vPix = aPos;
    gl_Position = uMVP * vec4(aPos, 0.0, 1.0);
}
)";

// Variants: textured (screen canvases, clipped by the scissor), CLIP (world canvases) and
// SOLID (plain colour: in software GL the texture fetch is most of a UI pixel's cost).
inline constexpr const char* kOverlayFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vPix;
uniform sampler2D uTex;
uniform vec4 uClip;
layout(location = 0) out vec4 oColor;
void main() {
#ifdef SOLID
    oColor = vColor;
#else
#ifdef CLIP
    // Only where a scissor cannot clip (a canvas placed in the world).
    if (vPix.x < uClip.x || vPix.x > uClip.z || vPix.y < uClip.y || vPix.y > uClip.w) discard;
#endif
    oColor = vColor * texture(uTex, vUv);
#endif
}
)";

} // namespace eng::glsl
