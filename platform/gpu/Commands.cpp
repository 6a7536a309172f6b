// Recording, the CPU rasteriser and presentation.
#include "platform/gpu/Commands.h"

#include <algorithm>
#include <cmath>

namespace pf::gpu {
namespace {

// Records draws into encoders and replays them on the CPU when their command buffer is committed.
// Each draw stores a copy of the encoder's current state, so a later setter call affects only
// later draws. commit() takes the encoders in creation order, maps three vertices at a time to
// target pixels and colours each covered pixel through the fragment function. Drawables are
// presented after that drawing, and the queue's records are updated last. An encoder has to be
// ended before commit, or its draws are skipped.
struct ScreenVertex {
    double x = 0;
    double y = 0;
    VertexOut out;
};

// Clip space (y up) to target pixels (y down) inside the viewport.
ScreenVertex toScreen(const VertexOut& out, const Viewport& viewport) {
    // A w of 0 is taken as 1 so the divisions below stay finite. In a 200 x 100 viewport at the
    // origin, position (0.5, 0.5, 0, 1) lands at x = 1.5 / 2 * 200 = 150 and y = 0.5 / 2 * 100 =
    // 25.
    const double w = out.position[3] != 0 ? out.position[3] : 1;
    return {viewport.originX + (out.position[0] / w + 1) / 2 * viewport.width,
            viewport.originY + (1 - out.position[1] / w) / 2 * viewport.height, out};
}

// Cross product of a-to-b and a-to-point: twice the signed area of that triangle, zero when the
// point is on the line, with a sign that tells the side.
double edge(const ScreenVertex& a, const ScreenVertex& b, double x, double y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// Fills the pixels whose centres lie in the triangle (edges included), with the fragment
// function's colour at the interpolated texture coordinate.
void fillTriangle(const ScreenVertex (&v)[3], const RenderPipelineState& pipeline, const Bindings& fragmentStage,
                  const Viewport& viewport, Texture& target) {
    // The sign follows the winding order. Dividing the weights by it makes them positive inside
    // for both windings, so neither is culled; zero area has to leave before that division.
    const double area = edge(v[0], v[1], v[2].x, v[2].y);
    if (area == 0) return;
    // The bounding box is cut to the viewport and the target, which keeps the unsigned pixel
    // indices below from starting negative or running past the texture.
    const double left = std::max({0.0, viewport.originX, std::min({v[0].x, v[1].x, v[2].x})});
    const double top = std::max({0.0, viewport.originY, std::min({v[0].y, v[1].y, v[2].y})});
    const double right = std::min({double(target.width()), viewport.originX + viewport.width,
                                   std::max({v[0].x, v[1].x, v[2].x})});
    const double bottom = std::min({double(target.height()), viewport.originY + viewport.height,
                                    std::max({v[0].y, v[1].y, v[2].y})});
    for (auto y = std::uint32_t(std::max(0.0, std::floor(top))); double(y) < bottom; ++y)
        for (auto x = std::uint32_t(std::max(0.0, std::floor(left))); double(x) < right; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            // The weights sum to 1. For corners (0,0), (4,0), (0,4) the area is 16, and the first
            // pixel's centre (0.5, 0.5) gets 12/16, 2/16 and 2/16.
            const double w0 = edge(v[1], v[2], cx, cy) / area;
            const double w1 = edge(v[2], v[0], cx, cy) / area;
            const double w2 = edge(v[0], v[1], cx, cy) / area;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            VertexOut in;
            for (int i = 0; i < 2; ++i)
                in.texCoord[std::size_t(i)] = float(w0 * v[0].out.texCoord[std::size_t(i)] +
                                                    w1 * v[1].out.texCoord[std::size_t(i)] +
                                                    w2 * v[2].out.texCoord[std::size_t(i)]);
            // The fragment function sees the pixel centre in target coordinates here, not a
            // clip-space position.
            in.position = {float(cx), float(cy), 0, 1};
            target.write(x, y, pipeline.fragmentFunction().fragment(in, fragmentStage));
        }
}

} // namespace

std::shared_ptr<Drawable> Drawable::create(std::shared_ptr<Texture> texture,
                                           std::function<void(const std::shared_ptr<Texture>&)> onPresent) {
    auto made = std::shared_ptr<Drawable>(new Drawable());
    made->m_texture = std::move(texture);
    made->m_onPresent = std::move(onPresent);
    return made;
}

void Drawable::present() {
    if (m_onPresent) m_onPresent(m_texture);
}

void RenderCommandEncoder::note(const char* call) { m_recorded.emplace_back(call); }

void RenderCommandEncoder::setRenderPipelineState(std::shared_ptr<RenderPipelineState> pipeline) {
    m_state.pipeline = std::move(pipeline);
    note("setRenderPipelineState");
}

// A slot index out of range or a non-zero offset leaves the earlier binding in place, but the call
// is still recorded.
void RenderCommandEncoder::setVertexBuffer(std::shared_ptr<Buffer> buffer, std::size_t offset, std::size_t index) {
    // Offsets other than 0 are not modelled; the stand-in's users bind whole buffers.
    if (index < Bindings::kSlots && offset == 0) m_state.vertexStage.buffers[index] = std::move(buffer);
    note("setVertexBuffer");
}

void RenderCommandEncoder::setFragmentTexture(std::shared_ptr<Texture> texture, std::size_t index) {
    if (index < Bindings::kSlots) m_state.fragmentStage.textures[index] = std::move(texture);
    note("setFragmentTexture");
}

void RenderCommandEncoder::setFragmentBuffer(std::shared_ptr<Buffer> buffer, std::size_t offset, std::size_t index) {
    if (index < Bindings::kSlots && offset == 0) m_state.fragmentStage.buffers[index] = std::move(buffer);
    note("setFragmentBuffer");
}

void RenderCommandEncoder::drawPrimitives(PrimitiveType, std::uint32_t vertexStart, std::uint32_t vertexCount) {
    // The copied state shares ownership of its buffers and textures, so they live until the
    // replay; shader functions run at commit and not here.
    m_draws.push_back({m_state, vertexStart, vertexCount});
    note("drawPrimitives");
}

std::shared_ptr<RenderCommandEncoder> CommandBuffer::renderCommandEncoder(const RenderPassDescriptor& pass) {
    auto encoder = std::shared_ptr<RenderCommandEncoder>(new RenderCommandEncoder(pass));
    // The command buffer keeps its own reference, so the caller may drop the encoder once it has
    // ended it.
    m_encoders.push_back(encoder);
    return encoder;
}

void CommandBuffer::presentDrawable(std::shared_ptr<Drawable> drawable) {
    if (drawable) m_drawables.push_back(std::move(drawable));
}

void CommandBuffer::commit() {
    if (m_committed) return;
    // Set before any work, so a commit made from inside a present callback also returns at once.
    m_committed = true;
    for (const auto& encoder : m_encoders) {
        auto target = encoder->m_pass.colorTarget;
        if (!encoder->m_ended || !target) continue;
        for (const auto& draw : encoder->m_draws) {
            if (!draw.state.pipeline) continue;
            const auto& vertex = draw.state.pipeline->vertexFunction().vertex;
            // Leftover vertices are dropped: start 0 and count 7 give triangles at 0 and 3, and 6
            // fails because 9 > 7.
            for (std::uint32_t first = draw.start; first + 3 <= draw.start + draw.count; first += 3) {
                ScreenVertex corners[3];
                for (std::uint32_t i = 0; i < 3; ++i)
                    corners[i] = toScreen(vertex(first + i, draw.state.vertexStage), draw.state.viewport);
                fillTriangle(corners, *draw.state.pipeline, draw.state.fragmentStage, draw.state.viewport, *target);
            }
        }
    }
    for (const auto& drawable : m_drawables) drawable->present();
    // The queue is held weakly: if it is gone, drawing and presenting have still happened and only
    // the bookkeeping is skipped.
    if (auto queue = m_queue.lock()) {
        ++queue->m_committed;
        queue->m_lastEncoding = m_encoders.empty() ? std::vector<std::string>{} : m_encoders.back()->recorded();
    }
}

std::shared_ptr<CommandQueue> CommandQueue::create() { return std::shared_ptr<CommandQueue>(new CommandQueue()); }

std::shared_ptr<CommandBuffer> CommandQueue::commandBuffer() {
    auto made = std::shared_ptr<CommandBuffer>(new CommandBuffer());
    // weak_from_this() needs a queue owned by a shared_ptr, which create() ensures.
    made->m_queue = weak_from_this();
    return made;
}

} // namespace pf::gpu
