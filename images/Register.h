#pragma once

// Fills the application's entry points for the image upload pipeline (called once from main).
void RegisterImagesLibrary();
