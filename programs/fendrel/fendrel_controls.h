#pragma once
class MainWindow;

// The BladeEnc front-end's own controls and menus of the main window.
void BuildFendrelControls(MainWindow& window);
