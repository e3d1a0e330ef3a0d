/*
 * Switches the program's texts between the source language and English, and remembers the choice
 * in the settings. applyLanguage swaps the installed translator, which tx consults through Qt, and
 * then sets the tracked menu texts again from the source strings kept with their actions. The
 * language in force and its translator are one shared state, changed only by applyLanguage.
 */
#include "hosts/qt/language.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QSettings>
#include <QTranslator>
#include <memory>

namespace vexo {

namespace {

constexpr const char* sourceProperty = "vexoSourceText";
constexpr const char* languageKey = "ui/language";
constexpr const char* englishTranslation = ":/i18n/vexotrun_en.qm";

// The translator is null exactly while the source texts are in force.
struct LanguageState {
    UiLanguage current = UiLanguage::machine;
    std::unique_ptr<QTranslator> translator;
};

LanguageState& state() {
    static LanguageState s;
    return s;
}

// These strings are both the saved setting and the end of the language items' object names; a
// changed one would no longer match choices already saved.
const char* keyOf(UiLanguage language) { return language == UiLanguage::english ? "en" : "ja"; }

}  // namespace

// The source text is itself the lookup key, so rewording it in the code loses its translation
// until the translation file follows.
QString tx(const char* source) { return QCoreApplication::translate(textContext, source); }
QString tx(const std::string& source) { return tx(source.c_str()); }

bool applyLanguage(UiLanguage language) {
    LanguageState& s = state();
    std::unique_ptr<QTranslator> next;
    if (language == UiLanguage::english) {
        next = std::make_unique<QTranslator>();
        // Loading comes before anything is changed, so a failure leaves the old language complete.
        if (!next->load(englishTranslation)) return false;
    }
    // Qt holds only a plain pointer to the translator, so it is taken out before the assignment
    // below deletes it.
    if (s.translator) QCoreApplication::removeTranslator(s.translator.get());
    s.translator = std::move(next);
    if (s.translator) QCoreApplication::installTranslator(s.translator.get());
    s.current = language;
    // The windows' LanguageChange events come later: the menus change now.
    for (QWidget* w : QApplication::topLevelWidgets()) retranslateMenus(w);
    return true;
}

UiLanguage currentLanguage() { return state().current; }

UiLanguage systemLanguage() {
    return QLocale::system().language() == QLocale::Japanese ? UiLanguage::machine : UiLanguage::english;
}

UiLanguage savedLanguage() {
    const QString saved = QSettings().value(languageKey).toString();
    if (saved == keyOf(UiLanguage::english)) return UiLanguage::english;
    if (saved == keyOf(UiLanguage::machine)) return UiLanguage::machine;
    return systemLanguage();  // unset or unreadable
}

void saveLanguage(UiLanguage language) { QSettings().setValue(languageKey, keyOf(language)); }

void trackText(QAction* action, const char* source) {
    // QByteArray copies the text, so callers may pass a temporary string.
    action->setProperty(sourceProperty, QByteArray(source));
    action->setText(tx(source));
}

void trackTitle(QMenu* menu, const char* source) {
    // The source is kept on the menu's action because retranslateMenus looks only at actions;
    // setting that action's text changes the popup's title.
    menu->menuAction()->setProperty(sourceProperty, QByteArray(source));
    menu->setTitle(tx(source));
}

void retranslateMenus(QWidget* root) {
    for (QAction* a : root->findChildren<QAction*>()) {
        const QVariant source = a->property(sourceProperty);
        // Actions without a kept source, such as the language names, stay as they are.
        if (source.isValid()) a->setText(tx(source.toByteArray().constData()));
    }
}

QMenu* addLanguageMenu(QMenu* parent) {
    QMenu* menu = parent->addMenu(QString());
    trackTitle(menu, "Language");
    auto* group = new QActionGroup(menu);
    struct Choice {
        const char* name;  // each language by its own name, in every language
        UiLanguage language;
    };
    for (const Choice c : {Choice{"日本語", UiLanguage::machine}, Choice{"English", UiLanguage::english}}) {
        QAction* a = menu->addAction(QString::fromUtf8(c.name));
        a->setCheckable(true);
        a->setObjectName(QString("language_") + keyOf(c.language));
        group->addAction(a);
        const UiLanguage language = c.language;
        QObject::connect(a, &QAction::triggered, menu, [language] {
            // Saved only once applied, so a translation that fails to load does not replace the
            // remembered choice.
            if (applyLanguage(language)) saveLanguage(language);
        });
    }
    // The marks follow the language in force, however it was chosen.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* a : menu->actions())
            a->setChecked(a->objectName() == QString("language_") + keyOf(currentLanguage()));
    });
    return menu;
}

}  // namespace vexo
