/*
 * Fills a menu from the session's recent files and loads the one chosen. The list's revision
 * number decides whether a rebuild is due, so opening the menu again costs one comparison while
 * nothing has changed.
 */
#include "hosts/qt/recent_files_menu.h"

#include <QFileInfo>

#include "session/commands.h"
#include "session/recent_files.h"
#include "session/session.h"
#include "session/window_events.h"

namespace vexo {

RecentFilesMenu::RecentFilesMenu(QWidget* parent, Session& s) : QMenu(title, parent), session(s) {
    setObjectName("recentFiles");
    connect(this, &QMenu::aboutToShow, this, &RecentFilesMenu::rebuild);
    rebuild();
}

void RecentFilesMenu::rebuild() {
    const unsigned revision = session.recentFiles.revision();
    if (revision == builtRevision) return;
    builtRevision = revision;
    clear();
    const std::vector<std::string> entries = session.recentFiles.entries();
    int number = 1;
    for (const std::string& path : entries) {
        const QString full = QString::fromStdString(path);
        // The modulo gives the tenth entry the key 0, and an eleventh would share 1 with the
        // first.
        QAction* a = addAction(QString("&%1 %2").arg(number % 10).arg(QFileInfo(full).fileName()));
        a->setToolTip(full);
        a->setData(full);
        connect(a, &QAction::triggered, this, [this, path] {
            openRecentFile(session, path);
            checkMachineRequests(session);
        });
        ++number;
    }
    if (!entries.empty()) addSeparator();
    QAction* clearList = addAction(clearText);
    clearList->setEnabled(!entries.empty());
    // The old items stay in the menu until its next opening, when rebuild finds a new revision.
    connect(clearList, &QAction::triggered, this, [this] { session.recentFiles.clear(); });
}

}  // namespace vexo
