#pragma once
class MainWindow;

// The LAME front-end's own controls and menus of the main window.
void BuildQuilletControls(MainWindow& window);
