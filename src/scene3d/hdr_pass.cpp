/*
 * Renders a frame through offscreen buffers: begin hands out a multisampled framebuffer for the
 * scene, and finish resolves it into a texture, extracts and blurs the bright part in two
 * half-size textures, and composites both into the target. The calls must come in the order
 * initialize, then begin and finish for each frame, then release. The buffers live across frames
 * and are rebuilt only when the size changes.
 */
#include "scene3d/hdr_pass.h"

#include "scene3d/shader_program.h"

#include <QOpenGLShaderProgram>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace scene3d {

namespace {

// An upper limit; begin lowers it to what the driver supports.
constexpr int kSamples = 4;

// A triangle covering the viewport, texture coordinates 0 … 1 over it.
const char* kFullScreenVertex = R"(#version 330 core
out vec2 vUV;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
})";

// Keeps the part of each colour whose luminance (Rec. 709) is above the threshold.
const char* kBrightFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uImage;
uniform float uThreshold;
out vec4 fragColour;
void main() {
  vec3 c = texture(uImage, vUV).rgb;
  float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
  fragColour = vec4(l > uThreshold ? c * ((l - uThreshold) / l) : vec3(0.0), 1.0);
})";

// A Gaussian along uStep, its taps paired: one linear fetch between two texels,
// at the point their weights divide, reads their weighted sum, so a radius of r
// takes 1 + 2·ceil(r / 2) fetches in place of 2r + 1.
constexpr int kMaxBlurRadius = 64;
// The centre tap plus one fetch for each pair of taps: 1 + 64 / 2 = 33.
constexpr int kMaxBlurFetches = 1 + kMaxBlurRadius / 2;
// The array size is pasted in from the constant, so the shader's uniform arrays and the arrays
// uploaded by finish have the same length.
std::string blurFragment() {
  return R"(#version 330 core
#define FETCHES )" + std::to_string(kMaxBlurFetches) + R"(
in vec2 vUV;
uniform sampler2D uImage;
uniform vec2 uStep;
uniform int uFetches;
uniform float uOffsets[FETCHES];
uniform float uWeights[FETCHES];
out vec4 fragColour;
void main() {
  vec3 sum = uWeights[0] * texture(uImage, vUV).rgb;
  for (int i = 1; i < uFetches; ++i) {
    vec2 d = uOffsets[i] * uStep;
    sum += uWeights[i] * (texture(uImage, vUV + d).rgb + texture(uImage, vUV - d).rgb);
  }
  fragColour = vec4(sum, 1.0);
})";
}

// The normalised Gaussian taps 0 … radius (sigma radius / 2, at least 0.5),
// taps 2k − 1 and 2k joined into fetch k at their weighted mean offset.
struct BlurFetches {
  // Starts at 1 for the centre tap, which is there at every radius and keeps offset 0.
  int count = 1;
  std::array<float, kMaxBlurFetches> offsets{}, weights{};
};

// The radius must lie in 0 … kMaxBlurRadius, or the arrays overflow; finish clamps it. For radius
// 2, sigma is 1 and the raw taps are 1, 0.607 and 0.135. Counting both sides the total is 2.484,
// so the centre weighs 0.403, and the one joined fetch weighs 0.299 at offset 1.18. 0.403 + 2 ·
// 0.299 gives 1, so the blur keeps the brightness.
BlurFetches blurFetches(int radius) {
  const double sigma = std::max(radius / 2.0, 0.5);
  std::array<double, kMaxBlurRadius + 1> w{};
  double total = 0;
  for (int i = 0; i <= radius; ++i) {
    w[size_t(i)] = std::exp(-0.5 * i * i / (sigma * sigma));
    // Taps other than the centre are read on both sides, so they count twice in the total.
    total += i == 0 ? w[0] : 2 * w[size_t(i)];
  }
  BlurFetches f;
  f.weights[0] = float(w[0] / total);
  for (int a = 1; a <= radius; a += 2, ++f.count) {
    // An odd radius leaves the last tap without a partner; with weight 0 for the missing one, the
    // fetch falls exactly on tap a.
    const double wa = w[size_t(a)], wb = a + 1 <= radius ? w[size_t(a + 1)] : 0;
    f.offsets[size_t(f.count)] = float((a * wa + (a + 1) * wb) / (wa + wb));
    f.weights[size_t(f.count)] = float((wa + wb) / total);
  }
  return f;
}

const char* kCompositeFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uIntensity;
out vec4 fragColour;
void main() {
  vec3 glow = uIntensity > 0.0 ? uIntensity * texture(uBloom, vUV).rgb : vec3(0.0);
  fragColour = vec4(texture(uScene, vUV).rgb + glow, 1.0);
})";

}  // namespace

// Constructor and destructor are defined here because the header only declares
// QOpenGLShaderProgram, and unique_ptr needs the full type to delete it.
HDRPass::HDRPass() = default;
HDRPass::~HDRPass() = default;

void HDRPass::initialize() {
  initializeOpenGLFunctions();
  brightProgram_ = shaderProgram(kFullScreenVertex, kBrightFragment);
  blurProgram_ = shaderProgram(kFullScreenVertex, blurFragment().c_str());
  compositeProgram_ = shaderProgram(kFullScreenVertex, kCompositeFragment);
  // The vertex shader derives its corners from gl_VertexID, so there are no attributes, but the
  // core profile still refuses to draw without a bound vertex array.
  glGenVertexArrays(1, &emptyVao_);
}

// Must run while the context is current, because the destructor does not delete the buffers or the
// vertex array.
void HDRPass::release() {
  releaseTargets();
  glDeleteVertexArrays(1, &emptyVao_);
  emptyVao_ = 0;
  brightProgram_.reset();
  blurProgram_.reset();
  compositeProgram_.reset();
}

// The caller has to bind the returned framebuffer itself: when the size is unchanged nothing is
// bound here, and after a rebuild another framebuffer is left bound.
GLuint HDRPass::begin(int width, int height) {
  if (width == width_ && height == height_ && multisample_.fbo) return multisample_.fbo;
  releaseTargets();
  // Set after releaseTargets, which zeroes the size.
  width_ = width, height_ = height;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // Colour and depth share this count, since a framebuffer with differing sample counts is
  // incomplete.
  const GLsizei samples = std::min<GLint>(kSamples, maxSamples);

  glGenFramebuffers(1, &multisample_.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, multisample_.fbo);
  glGenRenderbuffers(1, &multisample_.colour);
  glBindRenderbuffer(GL_RENDERBUFFER, multisample_.colour);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA16F, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisample_.colour);
  glGenRenderbuffers(1, &multisample_.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, multisample_.depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, multisample_.depth);

  // Linear filtering is what makes the paired blur fetches work, as they read between two texels.
  // Clamping to the edge stops the blur from bringing in light from the opposite side of the
  // picture.
  const auto textureTarget = [this](Target& t, int w, int h) {
    glGenTextures(1, &t.colour);
    glBindTexture(GL_TEXTURE_2D, t.colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, w, h, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
  };
  textureTarget(resolved_, width, height);
  // The bloom works at half size: cheaper, and the blur hides it.
  textureTarget(bloomA_, std::max(1, width / 2), std::max(1, height / 2));
  // A second buffer of the same size, because each blur pass reads one and writes the other. The
  // lower bound of 1 keeps a one-pixel-wide view from asking for an empty texture.
  textureTarget(bloomB_, std::max(1, width / 2), std::max(1, height / 2));
  return multisample_.fbo;
}

void HDRPass::releaseTargets() {
  for (Target* t : {&multisample_, &resolved_, &bloomA_, &bloomB_}) {
    if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
    // The multisampled buffers are renderbuffers and the others textures, and each kind has its
    // own delete call.
    if (t == &multisample_) {
      if (t->colour) glDeleteRenderbuffers(1, &t->colour);
      if (t->depth) glDeleteRenderbuffers(1, &t->depth);
    } else if (t->colour) {
      glDeleteTextures(1, &t->colour);
    }
    *t = Target{};
  }
  // A zero size matches no real view, so the next begin builds everything again.
  width_ = height_ = 0;
}

// Needs a preceding begin, whose size it uses. Depth test and blending are not set here, so they
// apply as the caller left them.
void HDRPass::finish(const Camera& camera, GLuint target) {
  const int width = width_, height = height_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, multisample_.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_.fbo);
  // Averages the samples into a plain texture, which the shaders can read; a multisampled source
  // requires equal rectangles.
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindVertexArray(emptyVao_);
  glActiveTexture(GL_TEXTURE0);
  const int halfWidth = std::max(1, width / 2), halfHeight = std::max(1, height / 2);
  const bool bloomOn = camera.bloomIntensity > 0;
  if (bloomOn) {
    glViewport(0, 0, halfWidth, halfHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
    brightProgram_->bind();
    brightProgram_->setUniformValue("uImage", 0);
    // The shader scales by the excess over the threshold, so glow sets in gradually: with
    // threshold 1, a luminance of 2 keeps half its colour and 1 keeps none.
    brightProgram_->setUniformValue("uThreshold", float(camera.bloomThreshold));
    glBindTexture(GL_TEXTURE_2D, resolved_.colour);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // A Gaussian over the blur radius (in full-size pixels), horizontally then vertically.
    const BlurFetches fetches =
        blurFetches(std::clamp(int(std::lround(camera.bloomBlurRadius / 2)), 1, kMaxBlurRadius));
    blurProgram_->bind();
    blurProgram_->setUniformValue("uImage", 0);
    // A blur radius of 20 full-size pixels is 10 texels at half size, which takes 1 + 5 = 6
    // fetches.
    blurProgram_->setUniformValue("uFetches", fetches.count);
    blurProgram_->setUniformValueArray("uOffsets", fetches.offsets.data(), kMaxBlurFetches, 1);
    blurProgram_->setUniformValueArray("uWeights", fetches.weights.data(), kMaxBlurFetches, 1);
    // Sampling the texture being drawn into is undefined, so the horizontal pass goes from A to B
    // and the vertical one back to A, where the composite step expects the result.
    glBindFramebuffer(GL_FRAMEBUFFER, bloomB_.fbo);
    blurProgram_->setUniformValue("uStep", 1.0f / float(halfWidth), 0.0f);
    glBindTexture(GL_TEXTURE_2D, bloomA_.colour);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindFramebuffer(GL_FRAMEBUFFER, bloomA_.fbo);
    blurProgram_->setUniformValue("uStep", 0.0f, 1.0f / float(halfHeight));
    glBindTexture(GL_TEXTURE_2D, bloomB_.colour);
    glDrawArrays(GL_TRIANGLES, 0, 3);
  }
  // The bloom passes left the viewport at half size.
  glViewport(0, 0, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  compositeProgram_->bind();
  compositeProgram_->setUniformValue("uScene", 0);
  compositeProgram_->setUniformValue("uBloom", 1);
  // With bloom off, A holds an old or undefined picture; intensity 0 makes the shader skip it.
  compositeProgram_->setUniformValue("uIntensity", bloomOn ? float(camera.bloomIntensity) : 0.0f);
  glBindTexture(GL_TEXTURE_2D, resolved_.colour);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, bloomA_.colour);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Unit 1 is cleared first, then unit 0 is made active again for code that binds textures without
  // choosing a unit.
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
  compositeProgram_->release();
}

}  // namespace scene3d
