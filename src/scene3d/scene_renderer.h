#pragma once
// Draws a scene through a camera with OpenGL 3.3 core: one mesh per shape
// form (cached), instanced draws of like items (all balls of a size class in
// one call), blending back to front, per-material depth writes, culling and
// wireframe, images and text as textures (text drawn by QPainter), and while
// the camera wants HDR a floating-point frame with a bright-pass bloom.
// Every call needs the renderer's GL context current. Main thread.
#include "scene3d/draw_list.h"
#include "scene3d/hdr_pass.h"
#include "scene3d/scene.h"
#include "scene3d/shape_mesh.h"

#include <QOpenGLFunctions_3_3_Core>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QOpenGLShaderProgram;

namespace scene3d {

class SceneRenderer : protected QOpenGLFunctions_3_3_Core {
 public:
  SceneRenderer();
  ~SceneRenderer();  // release() must have run while the context was current
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  void initialize();
  // Draws into framebuffer `target` of `width` × `height` pixels; the
  // actions are not advanced here.
  void render(const Scene& scene, const ViewProjection& camera, GLuint target, int width, int height);
  void release();

 private:
  struct GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei count = 0;
    bool lines = false;
    int64_t lastFrame = 0;
  };
  struct GpuTexture {
    GLuint id = 0;
    int64_t lastFrame = 0;
  };

  GpuMesh& meshOf(const TALVENShape& key);
  GLuint textureOf(const DrawItem& item);
  GLuint uploadTexture(const QImage& image, bool clampToEdge);
  void drawItems(const std::vector<DrawItem>& items, TALVENVec3 ambient, const Mat4& viewProjection);
  void evictUnused();

  std::unique_ptr<QOpenGLShaderProgram> sceneProgram_;
  GLuint instanceBuffer_ = 0;
  std::vector<float> instanceData_;
  std::unordered_map<TALVENShape, GpuMesh, ShapeHash> meshes_;
  std::unordered_map<TALVENShape, GpuTexture, ShapeHash> textTextures_;
  std::unordered_map<std::string, GpuTexture> images_;
  HDRPass hdr_;
  int uUseImage_ = -1, uLit_ = -1;  // uniform locations of the scene program
  int64_t frame_ = 0;
};

}  // namespace scene3d
