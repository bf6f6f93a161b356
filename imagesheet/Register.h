#pragma once

// Fills the application's entry point of the image insertion sheet.
void RegisterImageSheet();
