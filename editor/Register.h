#pragma once

// Fills the application's window entry points for the entry editors (called once from main).
void RegisterEditorWindow();
