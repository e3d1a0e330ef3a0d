/*
 * Names, enlarges and writes a frame as a PNG file, returning an empty path on failure.
 */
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

QString saveScreenshot(const QImage& frame, int scale, const QString& folder, const QDateTime& at, bool fourByThree) {
    if (frame.isNull() || folder.isEmpty() || !QDir().mkpath(folder)) return {};
    const QDir dir(folder);
    const QString name = screenshotName(at, scale);
    QString path = dir.filePath(name);
    // Counts up from 2 until a name is free: a taken "a-2x.png" is followed by "a-2x-2.png", then
    // "a-2x-3.png".
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QFileInfo(name).completeBaseName() + QString("-%1.png").arg(n));
    // A 640x200 frame at scale 2 is 1280x400 here; the 4:3 step keeps the width and makes it
    // 1280x960.
    QImage picture =
        scale > 1 ? frame.scaled(frame.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation) : frame;
    // A 4:3 view saves a 4:3 picture: the lines are stretched as the view shows them.
    if (fourByThree)
        picture =
            picture.convertToFormat(QImage::Format_RGB32)
                .scaled(picture.width(), picture.width() * 3 / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImageWriter writer(path, "png");
    if (!writer.write(picture)) {
        // Removes what a failed write may have left, so no broken picture stays behind.
        QFile::remove(path);
        return {};
    }
    return path;
}

}  // namespace vexo
