/*
 * Supplies the default behaviour of a raster sink: page set-up, message passing and ownership of
 * the attributes, with output operations that fail until a derived class overrides them. BeginPage
 * must come before Report can reach anyone, as it installs the callbacks.
 */
#include "jobs/raster/Raster.h"

int Raster::BeginPage(int, MessageFn message, void* messageContext, ProgressFn progress1, void* context1,
                      ProgressFn progress2, void* context2) {
    m_message = message;
    m_messageContext = messageContext;
    m_progress1 = progress1;
    m_progressContext1 = context1;
    m_progress2 = progress2;
    m_progressContext2 = context2;
    // Notes belong to one page; the held attributes are kept across pages.
    m_streamNotes.clear();
    return 0;
}

int Raster::NewStream(QBXopt_db*) { return 1; }
int Raster::WriteBand(uint8_t**, int, int, int, int) { return 1; }
int Raster::WriteLine(const uint8_t*, int) { return 1; }
int Raster::CloseStream() { return 1; }
int Raster::WritePage(void*) { return 1; }
int Raster::Probe() { return 1; }
int Raster::RasClose(void*) { return 1; }
void* Raster::RasOpen(const char*, int, const char*, int) { return nullptr; }
int Raster::RasGeometry(void*, int, int, double, double, int, int, int, int) { return 1; }
int Raster::RasCompression(void*, int, int) { return 1; }
int Raster::RasLwPalette(void*, int, const void*, int) { return 1; }
int Raster::RasNames(void*, const char*, const void*) { return 1; }
int Raster::RasEndPlate(void*) { return 1; }
int Raster::RasOutputName(int, void*) { return 1; }
int Raster::RasWriteLine(void*, const uint8_t*, int, int) { return 1; }
int Raster::Flush() { return 1; }

void Raster::Report(const char* text, int code) {
    if (m_message) m_message(m_messageContext, code, text);
}

void Raster::HoldAttributes(QBXopt_db* attributes) {
    // Passing the held pointer changes nothing. Another non-null one is copied and the previous
    // copy freed, so pointers obtained earlier from GetAttributes become invalid.
    if (attributes && attributes != m_attributes.get()) m_attributes.reset(qbxopt_copy(attributes));
}
