// Every shared widget and every named role in one window, to check the look by eye.
#include "dpi.h"
#include "theme.h"
#include "widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QLabel* label(QWidget* parent, const QString& role, const QString& text) {
    auto* l = new QLabel(text, parent);
    theme::set_role(l, role);
    return l;
}

QPushButton* button(QWidget* parent, const QString& role, const QString& text) {
    auto* b = new QPushButton(text, parent);
    if (!role.isEmpty()) {
        theme::set_role(b, role);
    }
    return b;
}

} // namespace

int main(int argc, char** argv) {
    // Stays ahead of the QApplication: Qt takes process-wide high-DPI settings only before the
    // application object is constructed.
    dpi::aware();
    QApplication app(argc, argv);
    const bool dark = !app.arguments().contains("--light");
    theme::Theme look(dark);
    look.apply(&app);

    // Declared last of the three, so it is destroyed first: the widgets are gone before the theme
    // and the application object they rely on.
    QWidget window;
    dpi::install(&window);
    window.setWindowTitle("VOREN Link widgets");
    window.resize(dpi::px(1120), dpi::px(760));
    // The rail fills column 0 over all three rows; column 1 holds the top bar, the scrolling page
    // and the action bar. Stretch is set further down on row 1 and column 1, so the page takes
    // what a larger window adds.
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    // Rail.
    auto* rail = new QFrame(&window);
    theme::set_role(rail, "Rail");
    auto* rail_col = new QVBoxLayout(rail);
    rail_col->setContentsMargins(0, 0, 0, 0);
    rail_col->setSpacing(0);
    auto* head = new QFrame(rail);
    theme::set_role(head, "Rail");
    auto* head_col = new QVBoxLayout(head);
    head_col->setContentsMargins(dpi::margins(18, 18, 18, 20));
    head_col->setSpacing(0);
    auto* logo = label(head, "Bar", {});
    const QPixmap pm =
        theme::logo(VOREN_ASSETS_DIR, window.devicePixelRatioF(), look.colour("text"));
    // With no usable picture the same label shows the name as text, under a role of its own.
    if (pm.isNull()) {
        theme::set_role(logo, "Brand");
        logo->setText("VOREN");
    } else {
        logo->setPixmap(pm);
    }
    head_col->addWidget(logo, 0, Qt::AlignLeft);
    head_col->addSpacing(dpi::pad(6));
    head_col->addWidget(label(head, "BarMuted", "Link 1.0.2"));
    rail_col->addWidget(head);
    // Plain labels with nothing connected: they show the look of the rail and do not switch pages.
    for (const char* t : {"General", "My setup", "Settings", "Test bench", "Console", "Update"}) {
        auto* item = label(rail, "Bar", t);
        item->setContentsMargins(dpi::margins(15, 10));
        rail_col->addWidget(item);
    }
    rail_col->addStretch(1);
    grid->addWidget(rail, 0, 0, 3, 1);

    // Top bar.
    auto* top = new QFrame(&window);
    theme::set_role(top, "Bar");
    auto* top_row = new QHBoxLayout(top);
    top_row->setContentsMargins(dpi::margins(22, 14));
    auto* ident = new QVBoxLayout();
    ident->addWidget(label(top, "BarTitle", "VOREN One main"));
    ident->addWidget(label(top, "BarMuted", "hw 2 · 1.4.0 · 0042A1"));
    top_row->addLayout(ident);
    top_row->addStretch(1);
    top_row->addWidget(new widgets::Dot(top, "good"));
    top_row->addSpacing(dpi::pad(10));
    auto* ports = new QComboBox(top);
    ports->addItems({"/dev/ttyACM0 — VOREN One", "/dev/ttyS0"});
    ports->setMinimumContentsLength(30);
    top_row->addWidget(ports);
    top_row->addSpacing(dpi::pad(8));
    top_row->addWidget(button(top, {}, "Rescan"));
    top_row->addSpacing(dpi::pad(8));
    top_row->addWidget(button(top, "Accent", "Connect"));
    grid->addWidget(top, 0, 1);

    // Page.
    auto scroll = widgets::scrollable(&window);
    // The cast holds because scrollable() gives the content a QVBoxLayout; with another layout
    // there, page would be null and the next line would fail.
    auto* page = qobject_cast<QVBoxLayout*>(scroll.content->layout());
    page->setContentsMargins(dpi::margins(18, 18));
    page->setSpacing(dpi::pad(14));
    page->addWidget(label(scroll.content, "Title", "Widgets"));
    page->addWidget(label(scroll.content, "Muted", "A Muted note straight on the page."));

    auto* c1 = new widgets::Card(scroll.content, "Supply rails",
                                 "A Readout in two column groups; the dot carries the state, "
                                 "the value keeps its colour.");
    // Five keys in two groups make three rows: v12, v5 and v33 on the left, usb and temp on the
    // right. temp is not set below, so it keeps the dash and muted dot a new entry starts with.
    auto* readout = new widgets::Readout(c1->body(),
                                         {{"v12", "12 V rail"},
                                          {"v5", "5 V rail"},
                                          {"v33", "3.3 V rail"},
                                          {"usb", "USB"},
                                          {"temp", "Board temperature"}},
                                         2);
    readout->set("v12", "12.04 V", "good");
    readout->set("v5", "4.71 V", "warn");
    readout->set("v33", "0.00 V", "bad");
    // The dot passes a kind on to theme::colour_of as it is, so this entry shows how the theme
    // answers an odd name.
    readout->set("usb", "full speed", "unknown-kind");
    c1->grid()->addWidget(readout, 0, 0, 1, 2);
    page->addWidget(c1);

    auto* c2 = new widgets::Card(scroll.content, "Live");
    // Five items at four per row: gear has index 4 and starts the second row, at 4 / 4 = 1 and 4 %
    // 4 = 0. It is not set below and keeps its dash.
    auto* metrics = new widgets::MetricGrid(c2->body(),
                                            {{"rpm", "Engine speed", "rpm"},
                                             {"speed", "Speed", "km/h"},
                                             {"fuel", "Fuel", "%"},
                                             {"oil", "Oil temp", "°C"},
                                             {"gear", "Gear", ""}},
                                            4);
    metrics->set("rpm", "6120", "good");
    metrics->set("speed", "143");
    metrics->set("fuel", "9", "warn");
    metrics->set("oil", "131", "bad");
    c2->grid()->addWidget(metrics, 0, 0, 1, 2);
    auto* seg =
        new widgets::Segment(c2->body(), {{"Off", "off"}, {"Drive", "drive"}, {"Sweep", "sweep"}});
    // A click only reports the value; the Segment marks nothing by itself. This connection makes
    // it mark the clicked button, and as set() emits nothing, the two cannot loop.
    QObject::connect(seg, &widgets::Segment::picked, seg, &widgets::Segment::set);
    seg->set("drive");
    c2->grid()->addWidget(seg, 1, 0, 1, 2);
    page->addWidget(c2);

    auto* c3 = new widgets::Card(scroll.content, "Controls", "Every widget kind and label role.");
    auto* g = c3->grid();
    // The next free grid row. A caption goes in at r and its control at r++, so the pair shares a
    // row; an item across both columns uses r++ alone.
    int r = 0;
    g->addWidget(label(c3->body(), "Caption", "BUTTONS"), r++, 0, 1, 2);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(button(c3->body(), {}, "Plain"));
    buttons->addWidget(button(c3->body(), "Accent", "Accent"));
    buttons->addWidget(button(c3->body(), "Danger", "Danger"));
    auto* off = button(c3->body(), "Accent", "Disabled");
    off->setEnabled(false);
    buttons->addWidget(off);
    auto* off2 = button(c3->body(), {}, "Disabled");
    off2->setEnabled(false);
    buttons->addWidget(off2);
    buttons->addStretch(1);
    g->addLayout(buttons, r++, 0, 1, 2);
    g->addWidget(label(c3->body(), "Panel", "Drop-down"), r, 0);
    auto* combo = new QComboBox(c3->body());
    combo->addItems({"Cluster A", "Cluster B"});
    // Left-aligned controls keep their own width; the slider, entry and progress bar below have no
    // alignment and fill the column.
    g->addWidget(combo, r++, 1, Qt::AlignLeft);
    g->addWidget(label(c3->body(), "Panel", "Spin box"), r, 0);
    auto* spin = new QSpinBox(c3->body());
    // The range comes first: a new QSpinBox ends at 99 and would cut the 1500 down to that.
    spin->setRange(0, 5000);
    spin->setValue(1500);
    g->addWidget(spin, r++, 1, Qt::AlignLeft);
    g->addWidget(label(c3->body(), "Panel", "Slider"), r, 0);
    auto* slider = new QSlider(Qt::Horizontal, c3->body());
    slider->setValue(40);
    g->addWidget(slider, r++, 1);
    g->addWidget(label(c3->body(), "Panel", "Entry"), r, 0);
    auto* entry = new QLineEdit("my rig", c3->body());
    g->addWidget(entry, r++, 1);
    g->addWidget(label(c3->body(), "Panel", "Progress"), r, 0);
    auto* bar = new QProgressBar(c3->body());
    bar->setValue(62);
    bar->setTextVisible(false);
    g->addWidget(bar, r++, 1);
    auto* check = new QCheckBox("Check box", c3->body());
    check->setChecked(true);
    g->addWidget(check, r++, 0, 1, 2);
    auto* states = new QHBoxLayout();
    // Each name serves as role and as text, so every sample says which role it shows.
    for (const char* role : {"PanelGood", "PanelWarn", "PanelBad", "Value", "Good", "Warn", "Bad",
                             "Faint", "Head", "Unit"}) {
        states->addWidget(label(c3->body(), role, role));
    }
    states->addStretch(1);
    g->addLayout(states, r++, 0, 1, 2);
    g->addWidget(widgets::hint(c3->body(),
                               "A hint: notes like this wrap at 560 design pixels so long "
                               "sentences stay readable on a wide window, and never name a "
                               "colour of their own."),
                 r++, 0, 1, 2);
    page->addWidget(c3);

    auto* c4 = new widgets::Card(scroll.content, "Table and text");
    // A view does not own the model set on it, so the card does as parent; the model in turn owns
    // the items given to setItem.
    auto* model = new QStandardItemModel(3, 3, c4);
    model->setHorizontalHeaderLabels({"Part", "Bus", "State"});
    const char* rows[3][3] = {{"Cluster", "CAN 1", "ok"},
                              {"Controller", "CAN 2", "ok"},
                              {"Gear selector", "CAN 1", "missing"}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            model->setItem(i, j, new QStandardItem(rows[i][j]));
        }
    }
    auto* table = new QTableView(c4->body());
    table->setModel(model);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(dpi::px(25));
    table->horizontalHeader()->setStretchLastSection(true);
    table->selectRow(1);
    // Three rows of 25 take 75 of the 110 design pixels, which leaves 35 for the header and the
    // frame.
    table->setFixedHeight(dpi::px(110));
    c4->grid()->addWidget(table, 0, 0, 1, 2);
    auto* text = widgets::mono_text(c4->body(), 5);
    text->setPlainText("voren> dev.list\n0 cluster  can1  ok\n1 knob     can2  ok\nvoren> _");
    c4->grid()->addWidget(text, 1, 0, 1, 2);
    page->addWidget(c4);
    page->addStretch(1);
    grid->addWidget(scroll.area, 1, 1);

    // Action bar.
    auto* actions = new QFrame(&window);
    theme::set_role(actions, "Bar");
    auto* act_row = new QHBoxLayout(actions);
    act_row->setContentsMargins(dpi::margins(22, 12));
    act_row->setSpacing(0);
    auto* toast = new widgets::Toast(actions);
    // The line has no final width yet, so the text is fitted to a provisional one here; the
    // label's resize event fits it again once the layout has run.
    toast->say("Written. Press Save to keep it after a restart.", "good");
    act_row->addWidget(toast, 1);
    act_row->addSpacing(dpi::pad(12));
    act_row->addWidget(button(actions, "Accent", "Save"));
    act_row->addSpacing(dpi::pad(8));
    act_row->addWidget(button(actions, {}, "Save and restart"));
    grid->addWidget(actions, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    if (app.arguments().contains("--bottom")) {
        // Until the layout has run the scroll range is empty and a jump to the end would go
        // nowhere, so the jump waits for the range. The connection stays, so each later change of
        // the range scrolls to the end again.
        QObject::connect(
            scroll.area->verticalScrollBar(), &QScrollBar::rangeChanged, scroll.area,
            [bar = scroll.area->verticalScrollBar()](int, int max) { bar->setValue(max); });
    }
    window.show();
    return app.exec();
}
