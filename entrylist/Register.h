#pragma once

// Fills the application's entry points for the entry list (called once from main).
void RegisterEntryListWindow();
