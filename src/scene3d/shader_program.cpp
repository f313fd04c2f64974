/*
 * Compiles and links a vertex and a fragment shader; a failure is logged and the program still
 * returned, so a non-null result does not prove it linked.
 */
#include "scene3d/shader_program.h"

#include "core/log.h"

namespace scene3d {

std::unique_ptr<QOpenGLShaderProgram> shaderProgram(const char* vertexSource, const char* fragmentSource) {
  auto p = std::make_unique<QOpenGLShaderProgram>();
  if (!p->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource) ||
      !p->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource) || !p->link())
    talvenLog(TALVENLogLevel::error, "3D shader failed: " + p->log().toStdString());
  return p;
}

}  // namespace scene3d
