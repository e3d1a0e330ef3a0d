// Dialog 102 "Vexo-Trun Tape Control": pitch and threshold trackbars with
// their values, OK, DEFAULT and CANCEL, and below them what is on the tape.
// The settings change only with OK.
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "hosts/qt/dialogs.h"
#include "hosts/qt/language.h"

namespace vexo {

namespace {

// Plain pointers without ownership: the widgets belong to the dialog through their Qt parents, so
// copies of this pair can be captured by value but must not be used after the dialog is gone.
struct Trackbar {
    QSlider* slider;
    QLineEdit* value;
};

// Builds one captioned group box with a slider above its value field and appends it to the layout.
// It connects nothing and sets no position; makeTapeDialog does both, because both trackbars are
// refreshed by one shared lambda.
Trackbar addTrackbar(QDialog& dialog, QVBoxLayout& layout, const char* caption, const char* sliderName,
                     const char* valueName, int low, int high) {
    auto* box = new QGroupBox(tx(caption), &dialog);
    auto* inner = new QVBoxLayout(box);
    auto* slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(sliderName);
    slider->setRange(low, high);
    slider->setMinimumWidth(240);
    auto* value = new QLineEdit(box);
    value->setObjectName(valueName);
    value->setReadOnly(true);
    value->setAlignment(Qt::AlignCenter);
    value->setMaximumWidth(64);
    // With read-only text and no focus, the field is display only, and the Tab key goes past it to
    // the next control.
    value->setFocusPolicy(Qt::NoFocus);
    inner->addWidget(slider);
    inner->addWidget(value, 0, Qt::AlignHCenter);
    layout.addWidget(box);
    return {slider, value};
}

}  // namespace

// The dialog comes back unshown, owned by the caller, and its lambdas hold the model by reference,
// so the model must outlive it. Every change goes one way round: a control writes to the model,
// then show() reads both values and texts back from it.
std::unique_ptr<QDialog> makeTapeDialog(TapeDialogModel& model, QWidget* parent) {
    auto dialog = std::make_unique<QDialog>(parent);
    QDialog* d = dialog.get();
    setUpDialog(*d, TapeDialogModel::title);
    auto* layout = new QVBoxLayout(d);
    const Trackbar pitch = addTrackbar(*d, *layout, "Cassette Tape Pich Control", "pitchSlider", "pitchValue",
                                       TapeDialogModel::pitchMin, TapeDialogModel::pitchMax);
    const Trackbar threshold = addTrackbar(*d, *layout, "Cassette tape Threshold", "thresholdSlider", "thresholdValue",
                                           TapeDialogModel::thresholdMin, TapeDialogModel::thresholdMax);
    // Controls show the model; the value fields follow both positions.
    const auto show = [&model, pitch, threshold] {
        // Without the blockers setValue would emit valueChanged, and the handlers below would call
        // the setters and show() again from inside show(). They last until the lambda returns,
        // which covers both setValue calls.
        const QSignalBlocker b1(pitch.slider), b2(threshold.slider);
        pitch.slider->setValue(model.pitch());
        threshold.slider->setValue(model.threshold());
        pitch.value->setText(QString::fromStdString(model.pitchText()));
        threshold.value->setText(QString::fromStdString(model.thresholdText()));
    };
    QObject::connect(pitch.slider, &QSlider::valueChanged, d, [&model, show](int v) {
        model.setPitch(v);
        // Reading the model back puts the slider where the model stands, even if that differs from
        // v.
        show();
    });
    QObject::connect(threshold.slider, &QSlider::valueChanged, d, [&model, show](int v) {
        model.setThreshold(v);
        show();
    });
    // Fills sliders and fields for the first time; since the signals are blocked in show(),
    // opening the dialog calls no setter on the model.
    show();

    auto* files = new QGroupBox(tx("Files on the tape"), d);
    auto* filesLayout = new QVBoxLayout(files);
    auto* list = new QPlainTextEdit(files);
    list->setObjectName("tapeContents");
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QStringList lines;
    // The contents are read once, here; a later change to them does not reach an open dialog.
    for (const std::string& line : model.contents) lines << QString::fromStdString(line);
    list->setPlainText(lines.join('\n'));
    // Room for about six lines: with a line spacing of 16 pixels the minimum is 96. Longer lists
    // scroll.
    list->setMinimumHeight(list->fontMetrics().lineSpacing() * 6);
    filesLayout->addWidget(list);
    layout->addWidget(files);

    auto* row = new QHBoxLayout;
    QObject::connect(addButton(*d, *row, "okButton", "OK", true), &QPushButton::clicked, d, &QDialog::accept);
    // Resets the model and leaves the dialog open, so OK or CANCEL still has to follow.
    QObject::connect(addButton(*d, *row, "defaultButton", "DEFAULT", false), &QPushButton::clicked, d, [&model, show] {
        model.restoreDefaults();
        show();
    });
    // CANCEL, like OK, only closes the dialog with a result code. Slider moves have reached the
    // model by then, so the result is what tells the two apart.
    QObject::connect(addButton(*d, *row, "cancelButton", "CANCEL", false), &QPushButton::clicked, d, &QDialog::reject);
    layout->addLayout(row);
    return dialog;
}

}  // namespace vexo
