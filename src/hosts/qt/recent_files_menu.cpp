#include "hosts/qt/recent_files_menu.h"

#include <QFileInfo>

#include "hosts/posix/host_session.h"
#include "session/commands.h"
#include "session/recent_files.h"
#include "session/window_events.h"

namespace vexo {

RecentFilesMenu::RecentFilesMenu(QWidget* parent) : QMenu(title, parent) {
    setObjectName("recentFiles");
    connect(this, &QMenu::aboutToShow, this, &RecentFilesMenu::rebuild);
    rebuild();
}

void RecentFilesMenu::rebuild() {
    const unsigned revision = hostSession().recentFiles.revision();
    if (revision == builtRevision) return;
    builtRevision = revision;
    clear();
    const std::vector<std::string> entries = hostSession().recentFiles.entries();
    int number = 1;
    for (const std::string& path : entries) {
        const QString full = QString::fromStdString(path);
        QAction* a = addAction(QString("&%1 %2").arg(number % 10).arg(QFileInfo(full).fileName()));
        a->setToolTip(full);
        a->setData(full);
        connect(a, &QAction::triggered, this, [path] {
            openRecentFile(hostSession(), path);
            checkMachineRequests(hostSession());
        });
        ++number;
    }
    if (!entries.empty()) addSeparator();
    QAction* clearList = addAction(clearText);
    clearList->setEnabled(!entries.empty());
    connect(clearList, &QAction::triggered, this, [] { hostSession().recentFiles.clear(); });
}

}  // namespace vexo
