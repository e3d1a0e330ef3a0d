// Dialog 106 "Vexo-Trun Option Cards": the present boards in a drop-down
// list and the selected board's information, flags and maker fields.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>
#include <string>

#include "hosts/qt/dialogs.h"
#include "hosts/qt/language.h"

namespace vexo {

namespace {

// Makes one caption and value row: the caption goes in column 0 and a read-only line edit in
// column 1. Both widgets are children of owner, which deletes them, so the returned pointer is
// only for filling the field later and is valid while owner lives.
QLineEdit* addField(QWidget* owner, QGridLayout& grid, int row, const char* caption, const char* objectName) {
    auto* label = new QLabel(tx(caption), owner);
    label->setAlignment(Qt::AlignCenter);
    auto* field = new QLineEdit(owner);
    field->setObjectName(objectName);
    field->setReadOnly(true);
    field->setMinimumWidth(200);
    grid.addWidget(label, row, 0);
    grid.addWidget(field, row, 1);
    return field;
}

}  // namespace

// Builds the dialog and hands it to the caller without running it. The model is held by reference
// in the connections below, so it must outlive the dialog. The child widgets belong to the dialog
// or its group boxes and go when it goes.
std::unique_ptr<QDialog> makeOptionCardDialog(OptionCardDialogModel& model, QWidget* parent) {
    auto dialog = std::make_unique<QDialog>(parent);
    QDialog* d = dialog.get();
    setUpDialog(*d, OptionCardDialogModel::title);
    auto* layout = new QVBoxLayout(d);
    auto* heading = new QLabel(tx("Vexo-Trun Option Card Infomation"), d);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto* selector = new QHBoxLayout;
    selector->addStretch();
    selector->addWidget(new QLabel("Card Number", d));
    auto* list = new QComboBox(d);
    list->setObjectName("cardList");
    // The rows are added in the order of model.entries(), because the row index is what
    // selection() and select() deal in; the slot only travels along as the item's data.
    for (const OptionCardDialogModel::Entry& e : model.entries())
        list->addItem(QString::fromStdString(e.label), e.slot);
    selector->addWidget(list);
    selector->addStretch();
    layout->addLayout(selector);

    auto* board = new QGroupBox(tx("BOARD INFOMATION"), d);
    auto* boardGrid = new QGridLayout(board);
    QLineEdit* libraryName = addField(board, *boardGrid, 0, "DLL Name", "dllName");
    QLineEdit* boardName = addField(board, *boardGrid, 1, "Board Name", "boardName");
    QLineEdit* comment = addField(board, *boardGrid, 2, "Comment", "comment");
    QLineEdit* portAddress = addField(board, *boardGrid, 3, "Port Address", "portAddress");
    auto* useInterrupt = new QRadioButton("Use Interrupt", board);
    useInterrupt->setObjectName("useInterrupt");
    useInterrupt->setEnabled(false);
    // Radio buttons under one parent normally exclude each other. This one is a plain on/off mark,
    // so exclusion is off and show can set or clear it on its own.
    useInterrupt->setAutoExclusive(false);
    auto* custom = new QPushButton("Custom Setting", board);
    custom->setObjectName("customSetting");
    boardGrid->addWidget(useInterrupt, 4, 0);
    boardGrid->addWidget(custom, 4, 1);
    auto* flagsBox = new QGroupBox(tx("Use Flg"), board);
    auto* flagsGrid = new QGridLayout(flagsBox);
    flagsGrid->setHorizontalSpacing(2);
    flagsGrid->addWidget(new QLabel("0-15", flagsBox), 0, 0);
    flagsGrid->addWidget(new QLabel("16-31", flagsBox), 1, 0);
    std::array<QCheckBox*, 32> flags{};
    for (int i = 0; i < 32; ++i) {
        flags[i] = new QCheckBox(flagsBox);
        flags[i]->setObjectName(QString("useFlag%1").arg(i));
        flags[i]->setEnabled(false);
        // Sixteen flags to a row, with column 0 left for the range labels: flag 15 lands in row 0,
        // column 16, and flag 17 in row 1, column 2.
        flagsGrid->addWidget(flags[i], i / 16, 1 + i % 16);
    }
    boardGrid->addWidget(flagsBox, 5, 0, 1, 2);
    layout->addWidget(board);

    auto* maker = new QGroupBox(tx("Maker Infomation"), d);
    auto* makerGrid = new QGridLayout(maker);
    QLineEdit* copyright = addField(maker, *makerGrid, 0, "Copyright", "copyright");
    QLineEdit* url = addField(maker, *makerGrid, 1, "URL", "url");
    QLineEdit* mail = addField(maker, *makerGrid, 2, "Mail", "mail");
    layout->addWidget(maker);

    // Reads the model's view afresh and copies it into the widgets. The widget pointers and the
    // flags array are captured by value, since the lambda is called from the list's signal after
    // this function has returned.
    const auto show = [=, &model] {
        const OptionCardDialogModel::BoardView& v = model.view();
        libraryName->setText(QString::fromStdString(v.libraryName));
        boardName->setText(QString::fromStdString(v.boardName));
        comment->setText(QString::fromStdString(v.comment));
        portAddress->setText(QString::fromStdString(v.portAddress));
        copyright->setText(QString::fromStdString(v.copyright));
        url->setText(QString::fromStdString(v.url));
        mail->setText(QString::fromStdString(v.mail));
        for (int i = 0; i < 32; ++i) flags[i]->setChecked(v.useFlags[i]);
        useInterrupt->setChecked(v.useInterrupt);
        custom->setEnabled(v.customSettingEnabled);
    };
    // The selection is set before the signal is connected, so opening the dialog does not call
    // select() on the model; the first fill therefore needs its own show().
    list->setCurrentIndex(model.selection());
    show();
    QObject::connect(list, &QComboBox::currentIndexChanged, d, [&model, show](int index) {
        // The model must switch boards first: show reads whatever view the model gives at that
        // moment.
        model.select(index);
        show();
    });
    // The click goes straight to the model. Whether the button can be clicked at all is decided
    // per board in show, from customSettingEnabled.
    QObject::connect(custom, &QPushButton::clicked, d, [&model] { model.customSetting(); });

    auto* row = new QHBoxLayout;
    row->addStretch();
    QObject::connect(addButton(*d, *row, "okButton", "OK", true), &QPushButton::clicked, d, &QDialog::accept);
    row->addStretch();
    layout->addLayout(row);
    return dialog;
}

}  // namespace vexo
