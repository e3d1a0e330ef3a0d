// The FILE menu's "Recent Files": the session's recent files, newest first,
// rebuilt whenever the list has changed since the menu last opened, and
// "Clear list". Choosing an entry loads it as a drop does (a file that no
// longer exists is removed with a message).
#pragma once

#include <QMenu>

namespace vexo {

struct Session;

class RecentFilesMenu : public QMenu {
public:
    static constexpr const char* title = "Recent Files";
    static constexpr const char* clearText = "Clear list";

    // session: whose recent files the menu lists and loads.
    RecentFilesMenu(QWidget* parent, Session& session);

    // Builds the entries from the list when it has changed (also on opening).
    void rebuild();

private:
    Session& session;
    unsigned builtRevision = ~0u;
};

}  // namespace vexo
