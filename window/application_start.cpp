#include "window/application_start.h"

#include <windows.h>
#include <commctrl.h>

#include "window/main_window.h"
#include "utils/paths.h"
#include "app/startup.h"
#include "utils/wide_calls.h"
#include "window/tag_editor.h"
#include "id3/tag_file.h"
#include "window/folder_picker.h"
#include "window/disk_space.h"
#include "queue/dde.h"
#include "window/single_instance.h"
#include "settings/recovery.h"

namespace {

std::string ExecutablePath() { return ModuleFileName(); }

// The DDE layer registers the server under the executable's file name up to its first ".".
std::string ExecutableBaseName(const std::string& exePath) {
    const std::string name = FileNameOf(exePath);
    return name.substr(0, name.find('.'));
}

}  // namespace

int RunProgram(const ProgramProfile& profile, void (*migrateOldSettings)()) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    ui::Application& application = ui::Application::instance();
    application.setTitle(profile.appTitle);

    if (migrateOldSettings) migrateOldSettings();

    const std::string exePath = ExecutablePath();
    const std::vector<std::string> args = CommandLineArguments();
    const std::string jobList = JobListFileFor(exePath);
    // A batch that a forced end cut short goes on from its recovery file.
    const StartupArguments startup = ReadStartupArguments(args, jobList, settings::RecoveryFileFor(jobList));
    if (startup.endAtOnce) return 0;

    // A second start gives its arguments to the running instance and ends without a window.
    SingleInstance instance(profile);
    if (HWND running = instance.runningInstanceWindow()) {
        HandOverToRunningInstance(running, profile, args);
        return 0;
    }

    application.handle();
    MainWindow window(profile, ExecutableBaseName(exePath));
    window.FormCreate();
    // The two dialogs; the folder picker builds the drives menu from its drive box.
    TFolderForm folderForm(window, SystemDriveList());
    TIDForm idForm(window, SortedGenreNames());
    window.show();
    window.Queue->setFocus();

    // The paths reach the queue through the same door as the shell's requests:
    // posted to this process's own server, carried out once the loop runs.
    if (startup.hadArguments) {
        std::vector<std::string> macros;
        for (const std::string& path : startup.paths) macros.push_back(ExecuteMacroFor(path));
        DdeExecute(profile.ddeService, profile.ddeTopic, macros, false);
    }

    application.run();
    return 0;
}
