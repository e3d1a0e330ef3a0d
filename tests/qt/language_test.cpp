// The window's texts in both languages: the machine's own texts as they stand,
// and English with the Japanese items translated and the odd spellings mended;
// the Language menu switches at once and remembers the choice.
#include "hosts/qt/language.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include "qt_fixture.h"

namespace vexo::test {
namespace {

// The chosen language and its saved setting outlast a single window, so each test has to leave
// both as it found them for the next.
class QtLanguage : public QtFixture {
protected:
    void SetUp() override {
        // Switched on before the base SetUp, so that standard paths looked up while the window is
        // being built already point to the test folder.
        QStandardPaths::setTestModeEnabled(true);  // settings go to a test folder, not the user's
        QtFixture::SetUp();
    }
    void TearDown() override {
        // Goes back to the machine's texts first and then removes the key, so a value stored by
        // the switch would go too. Test mode ends last, so the removal works on the same settings
        // the test wrote.
        applyLanguage(UiLanguage::machine);
        QSettings().remove("ui/language");
        QtFixture::TearDown();
        QStandardPaths::setTestModeEnabled(false);
    }

    QAction* languageItem(const char* key) { return window().findChild<QAction*>(QString("language_") + key); }

    // Every text of the menu bar, popups and items, from the bar down.
    QStringList allMenuTexts() {
        QStringList texts;
        // The lambda calls itself for submenus, which needs a named std::function captured by
        // reference. A submenu's text is added once, as the title in its own call, and separators
        // are skipped.
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            texts << menu->title();
            for (QAction* a : menu->actions()) {
                if (a->menu() != nullptr)
                    walk(a->menu());
                else if (!a->isSeparator())
                    texts << a->text();
            }
        };
        for (QMenu* menu : window().popups()) walk(menu);
        return texts;
    }
};

TEST_F(QtLanguage, MenuItemsShowInBothLanguages) {
    struct Case {
        int command;
        const char* machine;
        const char* english;
    };
    // The machine column keeps spellings such as "Phisical View" exactly as they stand. LOAD is
    // the same in both columns, so switching must leave it alone.
    const Case cases[] = {
        {commandExit, "終了", "Exit"},
        {commandPhysical, "Phisical View", "Physical View"},
        {commandKeyCursor2468, "方向キーは2468", "Cursor Keys as 2468"},
        {commandKeyTenKey0, "テンキー0は[00]にする", "Keypad 0 as [00]"},
        {commandOptionCards, "Infomation", "Information"},
        {commandLoad, "LOAD", "LOAD"},
    };
    // findChild gives null for a missing item, so both are checked before either is triggered.
    ASSERT_TRUE(languageItem("en") != nullptr && languageItem("ja") != nullptr);
    languageItem("en")->trigger();
    EXPECT_EQ(currentLanguage(), UiLanguage::english);
    for (const Case& c : cases)
        EXPECT_EQ(window().action(c.command)->text(), QString::fromUtf8(c.english)) << c.english;
    EXPECT_EQ(window().popups()[8]->title(), "Option Boards");
    EXPECT_EQ(QSettings().value("ui/language").toString(), "en");  // remembered

    // Going back on the same window shows that existing items are renamed in place in both
    // directions. The stored value "ja" reads back as UiLanguage::machine.
    languageItem("ja")->trigger();
    EXPECT_EQ(currentLanguage(), UiLanguage::machine);
    for (const Case& c : cases)
        EXPECT_EQ(window().action(c.command)->text(), QString::fromUtf8(c.machine)) << c.machine;
    EXPECT_EQ(window().popups()[8]->title(), "OptionBoards");
    EXPECT_EQ(QSettings().value("ui/language").toString(), "ja");
    EXPECT_EQ(savedLanguage(), UiLanguage::machine);
}

// The window's own items (turbo, screenshots) change language with the rest.
TEST_F(QtLanguage, TurboAndScreenshotItemsShowInBothLanguages) {
    // The part after the tab is the shortcut column of the menu and stays the same in both
    // languages.
    const struct {
        const char* name;
        const char* machine;
        const char* english;
    } cases[] = {{"turbo", "ターボ\tF11", "Turbo\tF11"},
                 {"screenshot", "スクリーンショット\tF12", "Screenshot\tF12"},
                 {"screenshot1x", "スクリーンショット 1x", "Screenshot 1x"},
                 {"screenshotFolder", "スクリーンショットの保存先...", "Screenshot Folder..."}};
    // English runs first, so the second pass has to undo a real change instead of finding the
    // starting texts untouched.
    for (const UiLanguage language : {UiLanguage::english, UiLanguage::machine}) {
        ASSERT_TRUE(applyLanguage(language));
        for (const auto& c : cases) {
            const QAction* item = window().findChild<QAction*>(c.name);
            ASSERT_NE(item, nullptr) << c.name;
            EXPECT_EQ(item->text(), QString::fromUtf8(language == UiLanguage::english ? c.english : c.machine));
        }
    }
}

TEST_F(QtLanguage, EnglishMenusHoldNoJapaneseAndNoOldSpellings) {
    ASSERT_TRUE(applyLanguage(UiLanguage::english));
    const QStringList texts = allMenuTexts();
    // Keeps the loop below from passing on an empty or nearly empty list.
    ASSERT_GT(texts.size(), 50);
    for (const QString& text : texts) {
        if (text == QString::fromUtf8("日本語")) continue;  // each language is named in its own
        // Kana and kanji lie above 0x3000, while the ellipsis in "Keyboard…" is 0x2026 and passes.
        // The first character of 終了 is 0x7D42 and would fail.
        for (const QChar ch : text) EXPECT_LT(ch.unicode(), 0x3000) << text.toStdString();
        for (const char* odd : {"Infomation", "Phisical", "Pich", "Flg", "extention"})
            EXPECT_FALSE(text.contains(odd)) << text.toStdString();
    }
    // A dialog built now is in English too.
    EXPECT_EQ(tx("Version Infomation"), "Version Information");
    // The machine's own spelling is the key tx looks up, so code that builds a dialog passes the
    // odd text and gets the mended one.
    EXPECT_EQ(tx("Use Flg"), "Use Flags");
    EXPECT_EQ(tx("Cassette Tape Pich Control"), "Cassette Tape Pitch Control");
}

TEST_F(QtLanguage, AnUnreadableSettingFallsBackToTheSystemLanguage) {
    QSettings().setValue("ui/language", "klingon");
    // An unknown value and a missing one give the same result. It is compared with
    // systemLanguage() because the answer depends on the computer running the test.
    EXPECT_EQ(savedLanguage(), systemLanguage());
    QSettings().remove("ui/language");
    EXPECT_EQ(savedLanguage(), systemLanguage());
}

TEST_F(QtLanguage, AboutNamesProgramVersionAndPlatform) {
    // Set up before runDialog, which does not return until the dialog closes. The click on
    // okButton in here is what ends it, and runDialog then returns 1.
    whenModalOpens([](QWidget* w) {
        auto* platform = w->findChild<QLabel*>("platformText");
        ASSERT_NE(platform, nullptr);
        EXPECT_TRUE(platform->text().contains("Qt ")) << platform->text().toStdString();
        // The platform name is asked for at run time, since it differs between desktops and
        // headless runs.
        EXPECT_TRUE(platform->text().contains(QGuiApplication::platformName()));
        EXPECT_EQ(w->findChild<QLineEdit*>("versionText")->text(), "pre Beta Version 0.460");
        w->findChild<QPushButton*>("okButton")->click();
    });
    AboutDialogModel about;
    EXPECT_EQ(host->runDialog(about), 1);
}

}  // namespace
}  // namespace vexo::test
