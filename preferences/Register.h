#pragma once

// Fills the application's window entry points for the settings window (called once from main).
void RegisterPreferencesWindow();
