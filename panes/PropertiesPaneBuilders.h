#pragma once
// Installs the properties pane's builder and the unhide dialog's runner into the main
// frame's pane builders. Called once by the program before the toolkit starts.
void installPropertiesPaneBuilders();
