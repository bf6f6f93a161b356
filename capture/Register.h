#pragma once

// Fills the application's screen-capture entry points (called once from main).
void RegisterCaptureLibrary();
