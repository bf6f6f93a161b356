#pragma once

// Fills the application's entry points of the image asset manager.
void RegisterAssetManagerWindow();
