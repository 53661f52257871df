// Program entry of the setup tool.
#include "platform/dialogs/filedialogs.h"
#include "setup/SetZoApp.h"

#include <QApplication>

// Starts the Qt application with the tool's resources, name and toolkit translation, then exits
// with what the setup tool returns for the running program's path.
int main(int argc, char** argv)
{
    Q_INIT_RESOURCE(Zoset);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zoset"));
    dialogs::LoadToolkitTranslation();
    CSetZoApp tool;
    return tool.InitInstance(CSetZoApp::RunningProgramPath());
}
