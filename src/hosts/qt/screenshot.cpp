#include "hosts/qt/screenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

namespace vexo {

QString screenshotName(const QDateTime& at, int scale) {
    QString name = "vexotrun-" + at.toString("yyyyMMdd-HHmmss");
    if (scale > 1) name += QString("-%1x").arg(scale);
    return name + ".png";
}

QString saveScreenshot(const QImage& frame, int scale, const QString& folder, const QDateTime& at) {
    if (frame.isNull() || folder.isEmpty() || !QDir().mkpath(folder)) return {};
    const QDir dir(folder);
    const QString name = screenshotName(at, scale);
    QString path = dir.filePath(name);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QFileInfo(name).completeBaseName() + QString("-%1.png").arg(n));
    const QImage picture =
        scale > 1 ? frame.scaled(frame.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation) : frame;
    QImageWriter writer(path, "png");
    if (!writer.write(picture)) {
        QFile::remove(path);
        return {};
    }
    return path;
}

}  // namespace vexo
