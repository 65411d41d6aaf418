// The menu's test data (declared with the other front-end builders).
#include "support/frontend_data.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "frontend/text_table.h"
#include "datakit/image_writer.h"
#include "datakit/scenario_files.h"
#include "support/temp_dir.h"

namespace testsupport {

using namespace datakit;

namespace {

// Widget pictures, written square at the picture size. None of these names starts with "Menu", so
// all of them go to the widget folder, each in its own colour.
const char* const kWidgetPictures[] = {
    "BotonDerOff", "BotonDerOn", "BotonIzqOff", "BotonIzqOn", "BarraDesplazamientoOn", "BarraDesplazamientoOff",
    "ManecillaBarraDesplazamiento", "Switchoff", "Switchon", "FlechaIzdaOff", "FlechaIzdaOn", "FlechaDchaOff",
    "FlechaDchaOn", "BotonMenuSinPulsar", "BotonMenuPulsado", "Parches", "VentanaConfirmacion", "FlechaArrOff",
    "FlechaArrOn", "FlechaAbjOff", "FlechaAbjOn", "LogoOrlinsOff", "LogoOrlinsOn", "LogoVoraksOff", "LogoVoraksOn",
    "fondo_per", "fondo_per_bi_des", "fondo_per_bi_act", "fondo_per_bd_des", "fondo_per_bd_act", "MarcoPerSel_ON",
    "MarcoPerSel_OFF", "FlechaAddTeamON", "FlechaAddTeamOFF", "RotaOn", "RotaOff", "RotaIzqOn", "RotaIzqOff",
    "RotaDerOn", "RotaDerOff", "AddOn", "AddOff", "SubtractOn", "SubtractOff", "KGame00On", "KGame01On",
    "KGame02On", "KGame03On", "KGame04On", "KGame05On", "KGame00Off", "KGame01Off", "KGame02Off", "KGame03Off",
    "KGame04Off", "KGame05Off", "Logo_on", "Logo_off",
};

// The texts the menu pages, the 3D buttons and the boxes name.
const std::pair<int, const char*> kTexts[] = {
    {500, "Jugar"}, {501, "Red"}, {502, "Opciones"}, {503, "Salir"}, {508, "Volver"}, {515, "Entrenamiento"},
    {516, "Partida"}, {517, "Equipo"}, {518, "Campa\xf1" "a"}, {519, "Cargar"}, {685, "Si"}, {686, "No"},
    {701, "Salir?"}, {752, "Llenar"}, {758, "Nuevo"},
};

// One line per entry, as TXT with the four-digit id and the quoted text: {500, "Jugar"} becomes
// TXT0500"Jugar"; followed by a newline.
std::string TextTableFile() {
    std::string out;
    char line[160];
    for (const auto& [id, text] : kTexts) {
        std::snprintf(line, sizeof line, "TXT%04d\"%s\";\n", id, text);
        out += line;
    }
    return out;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

uint32_t FrontEndColour(const std::string& name) {
    // The FNV-1a hash of the name, so the same name always gives the same colour in every run and
    // every process.
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
    // Each channel kept within 0x30..0xCF, away from black and white.
    const uint32_t r = 0x30 + (h & 0x9F), g = 0x30 + ((h >> 8) & 0x9F), b = 0x30 + ((h >> 16) & 0x9F);
    // Opaque alpha in the top byte, then red, green and blue.
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void WriteMenuPicture(const ScopedWorkDir& dir, const std::string& name, uint32_t width, uint32_t height) {
    // A picture's bytes follow from its name and size alone, and every front-end fixture writes some
    // two hundred of them: each is encoded once a process, which under the sanitizers was a third of
    // the front end's test time.
    static std::mutex guard;
    static std::map<std::tuple<std::string, uint32_t, uint32_t>, std::string> encoded;
    // A prefix test only: the page pictures, named "Menu…", go to the screens folder, and every
    // other name goes to the widget folder.
    const std::string folder = name.rfind("Menu", 0) == 0 ? "Texturas/Interfaz/Pantallas/" : "Texturas/Interfaz/Menu/";
    const std::string* bytes;
    {
        const std::lock_guard<std::mutex> lock(guard);
        // try_emplace adds an empty entry only for a new key, and the encoding happens under the
        // lock, so the same picture is never encoded twice. The pointer stays valid after the lock
        // is released because std::map never moves its elements.
        auto [at, added] = encoded.try_emplace({name, width, height});
        if (added) at->second = Bytes(TgaFile(SolidPicture(width, height, FrontEndColour(name))));
        bytes = &at->second;
    }
    dir.Write(folder + name + ".tga", *bytes);
}

void WriteFrontEndData(const ScopedWorkDir& dir, const FrontEndData& data) {
    dir.Write("textos.txt", TextTableFile());
    // The text file has to be written before the global text table loads it.
    g_TextTable.Load("textos.txt");
    for (const char* name : kWidgetPictures) WriteMenuPicture(dir, name, data.pictureSize, data.pictureSize);
    char name[32];
    // Pages 0 to 23, each with a main picture and four variants _0 to _3, all square: 24 × 5 = 120
    // pictures.
    for (int page = 0; page <= 23; ++page) {
        std::snprintf(name, sizeof name, "Menu%02d", page);
        WriteMenuPicture(dir, name, data.pictureSize, data.pictureSize);
        for (int variant = 0; variant < 4; ++variant) {
            std::snprintf(name, sizeof name, "Menu%02d_%d", page, variant);
            WriteMenuPicture(dir, name, data.pictureSize, data.pictureSize);
        }
    }
    // Pages 97 to 99 are full-screen pictures. The loading bar is as wide as the screen and
    // barHeight tall.
    for (int full : {97, 98, 99}) {
        std::snprintf(name, sizeof name, "Menu%02d", full);
        WriteMenuPicture(dir, name, data.screenWidth, data.screenHeight);
    }
    WriteMenuPicture(dir, "barraloading", data.screenWidth, data.barHeight);
    for (const char* letters : {"Text3D", "Text3D_Disabled"})
        dir.Write(std::string("Texturas/Interfaz/Menu/") + letters + ".bmp",
                  Bytes(BmpFile(SolidPicture(8, 8, FrontEndColour(letters)))));
    // The cursor model is written only when the data asks for it.
    if (data.cursorModel) dir.Write("Modelos/Interfaz/cursor.y3d", Bytes(NamedNodesFile({"Cursor"})));
    // A short silent piece; the menu plays it when the music option is on.
    std::string wav;
    // Appends v little-endian in `bytes` bytes, as the RIFF format stores its numbers.
    auto put = [&wav](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav += char((v >> (8 * i)) & 0xFF);
    };
    wav += "RIFF";
    // The RIFF size counts everything after this field: 36 header bytes plus 8 data bytes, 44 in
    // all.
    put(36 + 8, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);        // PCM
    put(1, 2);        // mono
    // 22050 samples a second, 16-bit and mono, so 44100 bytes a second and 2 bytes to a frame.
    put(22050, 4);
    put(44100, 4);
    put(2, 2);
    put(16, 2);
    wav += "data";
    // Eight zero bytes of data: four silent samples.
    put(8, 4);
    wav.append(8, '\0');
    dir.Write("Sonido/Musica/Menu.wav", wav);
}

}  // namespace testsupport
