/*
 * Finds whether the window system's GL draws on the processor and, if it does, switches Qt Quick
 * to its software scene graph. This happens once, and only when the user set no backend. The
 * renderer name is read through a context made current on an offscreen surface, using the global
 * share context when one exists.
 */
#include "PageComposition.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QRegularExpression>

namespace orv::webcontrol {

QByteArray DisplayGlRenderer()
{
    // A fallback context used only when there is no share context; it is destroyed on return.
    QOpenGLContext own;
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (!context) {
        if (!own.create())
            return {};
        context = &own;
    }
    QOffscreenSurface surface(nullptr);
    surface.setFormat(context->format());
    surface.create();
    if (!surface.isValid() || !context->makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    const QByteArray renderer(name ? name : "");
    context->doneCurrent();
    return renderer;
}

bool IsSoftwareRenderer(QByteArrayView rendererName)
{
    // Mesa's llvmpipe, softpipe, swrast and OpenSWR, Vulkan's lavapipe under zink, SwiftShader.
    static const QRegularExpression software(
        QStringLiteral("llvmpipe|softpipe|lavapipe|swiftshader|software rasterizer|\\bswr\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return software.match(QString::fromLatin1(rendererName)).hasMatch();
}

void ChoosePageComposition()
{
    static bool chosen = false;
    if (chosen)
        return;
    // chosen is set before the early returns, so later calls neither recheck the environment nor
    // query GL again.
    chosen = true;
    // A backend variable that is set at all, even to an empty value, leaves Qt's own choice in
    // place.
    for (const char* choice : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"})
        if (qEnvironmentVariableIsSet(choice))
            return;
    // Without GL at all the engine keeps its own fallback.
    const QByteArray renderer = DisplayGlRenderer();
    if (!renderer.isEmpty() && IsSoftwareRenderer(renderer))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace orv::webcontrol
