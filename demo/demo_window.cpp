/*
 * Turns the plug-in's answers into widgets. present() keeps a copy of the answers and builds the
 * title, icon, Help menu and report view from it; the about and notification boxes read the same
 * copy later. present() therefore has to run before either box is made, because until then the
 * stored texts are empty.
 */
#include "demo_window.h"

#include <QAction>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

namespace demo {

namespace {

// Decodes with the locale's 8-bit encoding and stops at the first null byte, because it goes
// through c_str().
QString fromPlugin(const std::string& text)
{
    return QString::fromLocal8Bit(text.c_str());
}

} // namespace

DemoWindow::DemoWindow()
{
    resize(900, 640);
}

void DemoWindow::present(const PluginAnswers& answers_, const QString& report)
{
    // The menu handlers below run long after this call has returned, so they capture this and read
    // the member, not the parameter.
    answers = answers_;
    setWindowTitle(fromPlugin(answers.productName));
    setWindowIcon(QIcon(fromPlugin(answers.icon)));

    help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* topics = help->addAction(fromPlugin(answers.helpEntry));
    QAction* about = help->addAction(fromPlugin(answers.aboutEntry));
    QAction* credits = help->addAction(fromPlugin(answers.creditsEntry));
    connect(topics, &QAction::triggered, this, [this] {
        QMessageBox::information(this, fromPlugin(answers.helpEntry),
                                 QStringLiteral("The host opens its help topics here."));
    });
    // exec() blocks until the box is closed; the temporary unique_ptr then deletes it at the end
    // of the statement.
    connect(about, &QAction::triggered, this, [this] { makeAboutBox()->exec(); });
    connect(credits, &QAction::triggered, this, [this] {
        QMessageBox::information(this, fromPlugin(answers.creditsEntry),
                                 QStringLiteral("The host shows its credits here."));
    });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* banner = new QHBoxLayout;
    auto* iconLabel = new QLabel(central);
    iconLabel->setPixmap(windowIcon().pixmap(48, 48));
    auto* nameLabel = new QLabel(fromPlugin(answers.productName), central);
    QFont nameFont = nameLabel->font();
    nameFont.setPointSize(nameFont.pointSize() * 2);
    nameFont.setBold(true);
    nameLabel->setFont(nameFont);
    banner->addWidget(iconLabel);
    banner->addWidget(nameLabel, 1);
    layout->addLayout(banner);

    auto* content = new QPlainTextEdit(central);
    content->setReadOnly(true);
    content->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    content->setFont(fixed);
    content->setPlainText(report.trimmed());
    layout->addWidget(content, 1);
    setCentralWidget(central);
    statusBar()->showMessage(QStringLiteral("Default scene: %1  |  scenes in \"%2\", models in \"%3\"")
                                 .arg(fromPlugin(answers.defaultScene), fromPlugin(answers.sceneFolder),
                                      fromPlugin(answers.modelFolder)));
}

std::unique_ptr<QMessageBox> DemoWindow::makeAboutBox()
{
    // The box has two owners, the pointer and its parent window. Deleting it through the pointer
    // first takes it off the window's child list, so the pointer must be released before the
    // window is destroyed.
    auto box = std::make_unique<QMessageBox>(this);
    box->setWindowTitle(fromPlugin(answers.aboutTitle));
    box->setText(fromPlugin(answers.aboutText));
    // Without this, Qt would guess the format and could render markup in the plug-in's text
    // instead of showing it literally.
    box->setTextFormat(Qt::PlainText);
    box->setIconPixmap(windowIcon().pixmap(64, 64));
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

void DemoWindow::showNotification(const std::string& text)
{
    if (text.empty())
        return;
    // open() returns at once, so the box has to outlive this function and is allocated without a
    // local owner.
    notification = new QMessageBox(QMessageBox::Information, fromPlugin(answers.productName), fromPlugin(text),
                                   QMessageBox::Ok, this);
    notification->setTextFormat(Qt::PlainText);
    notification->setAttribute(Qt::WA_DeleteOnClose);
    notification->open();
}

} // namespace demo
