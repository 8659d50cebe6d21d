// The host's main window as far as the plug-in shapes it: title and icon
// from the product identity, a Help menu with the plug-in's three entries,
// the about box from licPlugin_getAboutStr and the update notification.
#pragma once

#include "plugin_answers.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <memory>

class QMenu;

namespace demo {

class DemoWindow : public QMainWindow
{
    Q_OBJECT

public:
    DemoWindow();

    // Fills the window from the answers; report is shown as its content.
    void present(const PluginAnswers& answers, const QString& report);
    // A new about box, as the about entry opens it.
    std::unique_ptr<QMessageBox> makeAboutBox();
    // Shows the notification without blocking; nothing for an empty text.
    void showNotification(const std::string& text);

    QMenu* helpMenu() const { return help; }
    QMessageBox* notificationBox() const { return notification; }

private:
    PluginAnswers answers;
    QMenu* help = nullptr;
    // Closing the box deletes it; so does the window, as its parent.
    QPointer<QMessageBox> notification;
};

} // namespace demo
