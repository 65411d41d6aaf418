// The front end's written test pictures: each fixture gets them at the sizes it asks for, whatever
// sizes a fixture before it in the process asked for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "support/frontend_data.h"
#include "support/temp_dir.h"

namespace frontenddatatest {
namespace {

// Width and height from a TGA file's header.
std::pair<uint32_t, uint32_t> TgaSize(const std::string& bytes) {
    if (bytes.size() < 18) return {0, 0};
    const auto at = [&](size_t i) { return uint32_t(uint8_t(bytes[i])) | uint32_t(uint8_t(bytes[i + 1])) << 8; };
    return {at(12), at(14)};
}

TEST(FrontEndDataTest, EachFixtureGetsItsPicturesAtTheSizesItAsks) {
    const testsupport::FrontEndData asks[] = {
        {.pictureSize = 16},
        {.pictureSize = 32, .screenWidth = 640, .screenHeight = 480},
        {.pictureSize = 16, .screenWidth = 640, .screenHeight = 400},
        {.pictureSize = 16},
    };
    for (const testsupport::FrontEndData& data : asks) {
        SCOPED_TRACE(testing::Message() << data.pictureSize << ", " << data.screenWidth << " x " << data.screenHeight);
        ScopedWorkDir dir;
        testsupport::WriteFrontEndData(dir, data);
        const std::pair<uint32_t, uint32_t> square{data.pictureSize, data.pictureSize};
        EXPECT_EQ(TgaSize(dir.Read("Texturas/Interfaz/Menu/BotonDerOn.tga")), square);
        EXPECT_EQ(TgaSize(dir.Read("Texturas/Interfaz/Pantallas/Menu03_2.tga")), square);
        EXPECT_EQ(TgaSize(dir.Read("Texturas/Interfaz/Pantallas/Menu98.tga")),
                  std::make_pair(data.screenWidth, data.screenHeight));
    }
}

}  // namespace
}  // namespace frontenddatatest
