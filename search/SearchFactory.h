#pragma once
// Installs the factory that fills every new drive record's search slots with a
// DriveGraphSearch and a DupFileSearch. Called once at start-up, before the drives are found.
void installDriveSearches();
