#pragma once

// Fills the application's entry points for the insertion dialogs (called once from main).
void RegisterDialogsLibrary();
