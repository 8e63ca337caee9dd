#include "imaging/resample.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vips/vips8>

#include "imaging/image_io.h"
#include "imaging/sample_depth.h"
#include "imaging/vips_support.h"

namespace lumivane {

using vips::VImage;

namespace {

// Large reductions first average whole blocks so that Lanczos reduces by at most about this factor.
constexpr double REDUCING_GAP = 3.0;

// The whole block factor of one axis: floor(source / target / gap), at least 1.
int block_factor(int source, int target) {
    return std::max(1, static_cast<int>(static_cast<double>(source) / target / REDUCING_GAP));
}

// Lanczos in libvips only reduces; bicubic interpolation with pixel centres mapped onto pixel
// centres, as the Lanczos enlargement does, comes closest to it.
VImage enlarge(const VImage& image, int width, int height) {
    const double scale_x = static_cast<double>(width) / image.width();
    const double scale_y = static_cast<double>(height) / image.height();
    return image.affine({scale_x, 0.0, 0.0, scale_y},
                        VImage::option()
                            ->set("interpolate", vips::VInterpolate::new_from_name("bicubic"))
                            ->set("idx", 0.5)
                            ->set("idy", 0.5)
                            ->set("odx", -0.5)
                            ->set("ody", -0.5)
                            ->set("oarea", std::vector<int>{0, 0, width, height})
                            ->set("extend", VIPS_EXTEND_COPY));
}

template <PhotoSample Sample>
Photo written_photo(const VImage& image, int width, int height) {
    std::vector<Sample> rgb =
        allocate_pixel_buffer<Sample>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    VImage target =
        VImage::new_from_memory(rgb.data(), rgb.size() * sizeof(Sample), width, height, 3, image.format());
    image.write(target);
    return Photo(width, height, std::move(rgb));
}

// The screen shows 8 bits: a 16-bit photo's samples are rounded to them once the size is reached.
Photo to_photo(VImage image, int width, int height) {
    if (image.width() != width || image.height() != height) {
        // The resamplers round their output size; a stray edge pixel is cut or repeated.
        image = image.embed(0, 0, width, height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
    }
    if (image.format() == VIPS_FORMAT_USHORT) {
        return to_eight_bit(written_photo<std::uint16_t>(image, width, height));
    }
    return written_photo<std::uint8_t>(image, width, height);
}

template <PhotoSample Sample>
Photo cropped(const Photo& photo, int left, int top, int width, int height) {
    const std::size_t region_row = static_cast<std::size_t>(width) * 3;
    std::vector<Sample> rgb = allocate_pixel_buffer<Sample>(region_row * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        std::copy_n(photo.row<Sample>(top + row) + static_cast<std::size_t>(left) * 3, region_row,
                    rgb.data() + region_row * static_cast<std::size_t>(row));
    }
    return Photo(width, height, std::move(rgb));
}

}  // namespace

Photo resize_for_display(const Photo& photo, int width, int height) {
    if (photo.empty()) {
        throw std::invalid_argument("cannot resize an empty photo");
    }
    if (width < 1 || height < 1) {
        throw std::invalid_argument("display size must be at least 1 x 1, got " + std::to_string(width) +
                                    " x " + std::to_string(height));
    }
    if (width == photo.width() && height == photo.height()) {
        return to_eight_bit(photo);
    }
    initialise_image_library();
    try {
        VImage image = wrap_photo(photo);
        const int factor_x = block_factor(photo.width(), width);
        const int factor_y = block_factor(photo.height(), height);
        if (factor_x > 1 || factor_y > 1) {
            // ceil keeps the last partial block, so the shrunken image covers the whole photo.
            image = image.shrink(factor_x, factor_y, VImage::option()->set("ceil", true));
        }
        const double shrink_x = static_cast<double>(image.width()) / width;
        const double shrink_y = static_cast<double>(image.height()) / height;
        if (shrink_x > 1.0 || shrink_y > 1.0) {
            image = image.reduce(std::max(shrink_x, 1.0), std::max(shrink_y, 1.0),
                                 VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3));
        }
        if (shrink_x < 1.0 || shrink_y < 1.0) {
            image = enlarge(image, width, height);
        }
        return to_photo(image, width, height);
    } catch (const vips::VError& error) {
        throw std::runtime_error("cannot resize the image: " + library_error_text(error));
    }
}

Photo crop_photo(const Photo& photo, int x, int y, int width, int height) {
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(photo.width(), x + width);
    const int bottom = std::min(photo.height(), y + height);
    if (photo.empty() || right <= left || bottom <= top) {
        throw std::invalid_argument("the region lies outside the photo");
    }
    if (photo.depth() == SampleDepth::sixteen) {
        return cropped<std::uint16_t>(photo, left, top, right - left, bottom - top);
    }
    return cropped<std::uint8_t>(photo, left, top, right - left, bottom - top);
}

}  // namespace lumivane
