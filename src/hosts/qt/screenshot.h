// Screenshots: the current frame saved as a PNG through Qt's image writer,
// at 1x or scaled by whole numbers, into a folder, named after the time
// ("vexotrun-20261215-154512.png"; "-2x" and so on for scaled pictures; a
// number is added when the name is taken).
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

namespace vexo {

// The file name for a picture taken at time at the given scale.
QString screenshotName(const QDateTime& at, int scale);

// Writes frame (scaled by scale, without smoothing; for a 4:3 view stretched
// to 4:3 as the view shows it) into folder, creating the folder if needed.
// Returns the file's path, or an empty string when it could not be written.
QString saveScreenshot(const QImage& frame, int scale, const QString& folder, const QDateTime& at,
                       bool fourByThree = false);

}  // namespace vexo
