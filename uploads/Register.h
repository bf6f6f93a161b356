#pragma once

// Fills the application's entry points of the upload pipeline (called once from main).
void RegisterUploadPipeline();
