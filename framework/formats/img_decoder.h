// The image decoder of the overlay widgets: PNG files as writable 32-bit bitmaps whose
// pixels are B, G, R, A bytes, top row first, on read_png_file.
#pragma once

#include <cstddef>
#include <string>

// One decoder serves every widget; it keeps the reason of its last failure.
struct ImgDecoder {
    std::string last_error;
};

// The bitmap of a decoded image.
struct ImgBitmap {
    int width = 0, height = 0;
    int bits_per_pixel = 32;
    int stride = 0;  // bytes from one row to the next; positive: top-down
};

// A decoded image: its bitmap and pixels, owned until ImgDeleteDIBSection.
struct ImgDIB;

bool ImgNewDecoder(ImgDecoder** decoder);
// False when the file is missing or no readable PNG; the reason is then in ImgLastError.
bool ImgNewDIBFromFile(ImgDecoder* decoder, const char* file_name, ImgDIB** image);
bool ImgGetHandle(ImgDIB* image, ImgBitmap** bitmap, void** pixels);
void ImgDeleteDIBSection(ImgDIB* image);
void ImgDeleteDecoder(ImgDecoder* decoder);

// The reason of the decoder's last failure ("" after a success).
const char* ImgLastError(const ImgDecoder* decoder);
// Bytes of pixel memory the image holds.
std::size_t ImgPixelBytes(const ImgDIB* image);
