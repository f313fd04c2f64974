#pragma once
// The high-dynamic-range frame: the scene draws into a 4× multisampled
// floating-point buffer (colours above 1 kept), which is then resolved, its
// bright part (luminance above the camera's threshold) blurred at half size
// over the camera's blur radius, and added back at the bloom intensity while
// it is copied into the target. Needs the GL context current. Main thread.
#include "scene3d/node.h"

#include <QOpenGLFunctions_3_3_Core>

#include <memory>

class QOpenGLShaderProgram;

namespace scene3d {

class HDRPass : protected QOpenGLFunctions_3_3_Core {
 public:
  HDRPass();
  ~HDRPass();
  HDRPass(const HDRPass&) = delete;
  HDRPass& operator=(const HDRPass&) = delete;

  void initialize();
  // The framebuffer to draw the scene into, made or resized for this size.
  GLuint begin(int width, int height);
  // Blooms what was drawn and writes it into framebuffer `target`.
  void finish(const Camera& camera, GLuint target);
  void release();

 private:
  struct Target {  // an offscreen colour buffer with its framebuffer
    GLuint fbo = 0, colour = 0, depth = 0;
  };
  void releaseTargets();

  std::unique_ptr<QOpenGLShaderProgram> brightProgram_, blurProgram_, compositeProgram_;
  GLuint emptyVao_ = 0;
  int width_ = 0, height_ = 0;
  Target multisample_, resolved_, bloomA_, bloomB_;
};

}  // namespace scene3d
