#pragma once
// Installs the contents pane's builder into the main frame's pane builders; the lists then
// reach the running application (its settings, disk store and main window) as their host.
void installContentsPaneBuilder();
