// A created machine with the video, media and sound hooks, a frame, and a
// platform that answers at once and records what the front end asked for.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "boot/boot_menu.h"
#include "host/quiet_platform.h"
#include "machine/keyboard.h"
#include "machine/lifecycle.h"
#include "machine/machine_context.h"
#include "machine/memory_map.h"
#include "session/application.h"
#include "session/commands.h"
#include "session/dialog_models.h"
#include "session/menu_state.h"
#include "session/session.h"
#include "session/ui_queue.h"
#include "session/window_events.h"
#include "system/machine_setup.h"
#include "video/colour_table.h"

namespace vexo::test {

class RecordingPlatform : public QuietPlatform {
public:
    std::map<int, bool> checks, enables;
    std::vector<std::string> messages;       // "caption: text"
    std::vector<MessageButtons> buttonSets;  // of each message
    std::vector<std::string> titles;
    std::vector<int> dialogs;  // ids in the order run
    std::vector<std::string> fileDialogTitles;
    std::deque<std::string> fileAnswers;  // paths the file dialogs answer, then cancelled
    MessageAnswer questionAnswer = MessageAnswer::no;
    std::deque<MessageAnswer> questionAnswers;  // answered first, one per question, then questionAnswer
    // Drives a dialog: returns its result after calling ok() / cancel() (default: OK).
    std::function<int(DialogModel&)> dialogScript = [](DialogModel& d) {
        d.ok();
        return 1;
    };
    // Runs while a dialog is open (re-entry tests).
    std::function<void()> duringDialog;
    std::vector<std::string> statusMessages;
    int sleptMs = 0;
    int repaints = 0;
    bool full = false;
    bool cursor = true;
    int quits = 0;
    UiQueue* sessionQueue = nullptr;  // where posted and sent commands go
    UiQueue& queue() { return *sessionQueue; }

    void showStatusMessage(const std::string& text) override { statusMessages.push_back(text); }
    MessageAnswer messageBox(const std::string& caption, const std::string& text, MessageIcon,
                             MessageButtons buttons) override {
        messages.push_back(caption + ": " + text);
        buttonSets.push_back(buttons);
        const bool question = buttons == MessageButtons::yesNo || buttons == MessageButtons::yesNoCancel;
        if (!question) return MessageAnswer::ok;
        if (questionAnswers.empty()) return questionAnswer;
        const MessageAnswer a = questionAnswers.front();
        questionAnswers.pop_front();
        return a;
    }
    std::string openFileDialog(const std::string& title, const std::vector<FileFilter>&, const std::string&) override {
        fileDialogTitles.push_back(title);
        if (fileAnswers.empty()) return {};
        std::string p = fileAnswers.front();
        fileAnswers.pop_front();
        return p;
    }
    int runDialog(DialogModel& model) override {
        dialogs.push_back(model.dialogId());
        if (duringDialog) duringDialog();
        return dialogScript(model);
    }
    void postCommand(Command command) override { queue().postCommand(command); }
    void sendCommand(Command command) override { queue().sendCommand(command); }
    void setWindowTitle(const std::string& t) override { titles.push_back(t); }
    void setMenuChecked(Command command, bool checked) override { checks[command] = checked; }
    void setMenuEnabled(Command command, bool enabled) override { enables[command] = enabled; }
    void setFullScreen(bool on) override { full = on; }
    void showCursor(bool show) override { cursor = show; }
    void quit(int) override { ++quits; }
    void requestRepaint() override { ++repaints; }
    void sleepMs(int ms) override { sleptMs += ms; }
};

class SessionFixture : public ::testing::Test {
protected:
    RecordingPlatform host;
    std::unique_ptr<MachineContext> owned = makeMachine(host, 4000);
    MachineContext* m = owned.get();
    Session session{*owned};

    void SetUp() override {
        host.sessionQueue = &session.uiQueue;
        prepareMachine(session);
        // The window's part of start-up without the host's services (sound, timers, boards).
        createFrame(*m);
        setInitialMenuState(session);
        session.keysToMachine.store(true);
        m->processorHeld.store(0);
        m->iplMenuActive.store(0);
        host.checks.clear();
        host.titles.clear();
    }

    void TearDown() override { destroyFrame(*m); }

    // The command numbers now queued for the UI thread, in order (the queue is emptied).
    std::vector<int> postedCommands() {
        std::vector<int> out;
        session.uiQueue.drain([&](const UiMessage& msg) {
            if (msg.kind == UiMessageKind::command) out.push_back(msg.value);
        });
        return out;
    }
};

}  // namespace vexo::test
