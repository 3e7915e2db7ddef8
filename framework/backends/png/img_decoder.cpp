/*
 * Gives the PNG reader a handle-style interface: ImgNewDecoder makes a decoder that holds the last
 * error text, and ImgNewDIBFromFile fills an ImgDIB with 32-bit pixels. ImgGetHandle exposes the
 * pixels, and the two delete calls free the DIB and the decoder.
 */
#include "framework/formats/img_decoder.h"

#include <cstdint>
#include <vector>

#include "framework/formats/png_reader.h"

struct ImgDIB {
    ImgBitmap bitmap;
    std::vector<std::uint8_t> pixels;
};

bool ImgNewDecoder(ImgDecoder** decoder) {
    if (!decoder) return false;
    *decoder = new ImgDecoder();
    return true;
}

bool ImgNewDIBFromFile(ImgDecoder* decoder, const char* file_name, ImgDIB** image) {
    if (!image) return false;
    *image = nullptr;
    // *image is already null here, so every failure from this point on leaves the caller without
    // an image.
    if (!decoder || !file_name) return false;
    TextureImages read;
    std::string error;
    if (!read_png_file(file_name, &read, &error)) {
        decoder->last_error = error;
        return false;
    }
    auto* dib = new ImgDIB();
    dib->bitmap.width = read.width;
    dib->bitmap.height = read.height;
    dib->bitmap.bits_per_pixel = 32;
    // Rows have no padding: a 100-pixel-wide image gives a 400-byte stride.
    dib->bitmap.stride = read.width * 4;
    // read_png pushes exactly one image, so front() is the whole picture.
    dib->pixels = std::move(read.images.front());
    decoder->last_error.clear();
    *image = dib;
    return true;
}

// Either out-pointer may be null; both point into the DIB and stay valid until
// ImgDeleteDIBSection.
bool ImgGetHandle(ImgDIB* image, ImgBitmap** bitmap, void** pixels) {
    if (!image) return false;
    if (bitmap) *bitmap = &image->bitmap;
    if (pixels) *pixels = image->pixels.data();
    return true;
}

void ImgDeleteDIBSection(ImgDIB* image) { delete image; }

void ImgDeleteDecoder(ImgDecoder* decoder) { delete decoder; }

// A null decoder yields an empty string, never a null pointer.
const char* ImgLastError(const ImgDecoder* decoder) { return decoder ? decoder->last_error.c_str() : ""; }

std::size_t ImgPixelBytes(const ImgDIB* image) { return image ? image->pixels.size() : 0; }
