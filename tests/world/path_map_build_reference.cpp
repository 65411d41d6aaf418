/*
 * Builds the scenario's path map from the scene's collision octree in fixed steps that share
 * g_Scenario.pathMap and g_PathQueue. The bounds of all collision vertices set a grid of one-unit
 * cells. Faces of groups with type bit 1 are clipped into per-cell fragments, and the fragments
 * that pass height, slope, area and headroom tests become layers sorted by floor. Springs and
 * portals are then set up, and flood fills group connected layers into sectors; tiny sectors are
 * dropped and the rest are ordered by size. Jump pairs are chosen for every ordered pair of
 * sectors, and last each sector's reach to every other is found with FindPath.
 */
#include "path_map_build_reference.h"

#include <cmath>
#include <list>
#include <vector>

#include "path_search_reference.h"
#include "render/geometry.h"
#include "scene/collision_octree.h"
#include "world/path_search.h"
#include "world/scenario.h"

namespace reference {
// Named apart: the reference search's helpers share some of these names and may share a unit.
namespace buildsteps {
namespace {

// One face's piece inside one cell. floor and low are the highest and lowest y of the clipped
// polygon, area is its surface and normal is the face's normal.
struct Fragment {
    float floor, low, area;
    Vec3 normal;
};

// kEmpty marks unused or discarded candidate slots. kCandidates caps the slots Candidates fills
// for one pair of sectors.
const CellRef kEmpty{-1, -1, -1};
constexpr int32_t kCandidates = 150000;
bool Same(const CellRef& a, const CellRef& b) { return a.x == b.x && a.z == b.z && a.layer == b.layer; }
const int32_t kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
const int32_t kDz[8] = {0, 0, 1, -1, 1, -1, 1, -1};

PathMap& Map() { return g_Scenario.pathMap; }

// A ray into the collision octree that reports only the hit point. ::Ray takes the direction
// before the origin.
bool Ray(Vec3 origin, Vec3 direction, float length, uint32_t mask, Vec3* hit) {
    ::Ray ray{direction, origin};
    return SceneCollisionOctree()->RayQuery(&ray, length, hit, nullptr, nullptr, mask);
}

template <typename Fn>
void EachLayer(Fn fn) {
    PathMap& m = Map();
    for (int32_t x = 0; x < m.cols; ++x)
        for (int32_t z = 0; z < m.rows; ++z)
            for (int32_t k = 0; k < m.LayerCount(x, z); ++k) fn(CellRef{x, z, k}, *m.GetLayer(CellRef{x, z, k}));
}

void Faces(std::vector<std::list<Fragment>>* lists) {
    PathMap& m = Map();
    for (const CollisionMesh& mesh : SceneCollisionOctree()->Meshes())
        for (const CollisionFaceGroup& group : mesh.groups) {
            if (!(group.typeMask & 1)) continue;
            for (const CollisionFace& face : group.faces) {
                float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
                std::vector<Vec3> points;
                for (uint16_t i : face.indices) {
                    const Vec3 v = mesh.vertices[i];
                    points.push_back(v);
                    if (v.x < minX) minX = v.x;
                    if (v.x > maxX) maxX = v.x;
                    if (v.z < minZ) minZ = v.z;
                    if (v.z > maxZ) maxZ = v.z;
                }
                // offX is -min.x, so minX + offX is never negative and the cast floors it. x1 ≤
                // cols − 1, since cols is the truncated span plus one. Example: min.x = -10 gives
                // offX 10, and a face from x 2.3 to 4.1 spans cells 12 to 14.
                const int32_t x0 = int32_t(minX + m.offX), x1 = int32_t(maxX + m.offX);
                const int32_t z0 = int32_t(minZ + m.offZ), z1 = int32_t(maxZ + m.offZ);
                for (int32_t x = x0; x <= x1; ++x)
                    for (int32_t z = z0; z <= z1; ++z) {
                        // The four planes bound one cell's column, from x − offX to x + 1 − offX
                        // and likewise in z. A polygon that misses the column clips to nothing and
                        // is skipped.
                        const Plane planes[4] = {{-1, 0, 0, float(x) - m.offX},
                                                 {1, 0, 0, -(float(x + 1) - m.offX)},
                                                 {0, 0, -1, float(z) - m.offZ},
                                                 {0, 0, 1, -(float(z + 1) - m.offZ)}};
                        std::vector<Vec3> p;
                        if (!ClipPolygonByPlanes(planes, 4, points.data(), int(points.size()), &p)) continue;
                        Fragment f{p[0].y, p[0].y, 0.0f, mesh.normals[face.normalIndex]};
                        for (const Vec3& q : p) {
                            if (q.y > f.floor) f.floor = q.y;
                            if (q.y < f.low) f.low = q.y;
                        }
                        // The clipped polygon is fanned into triangles from p[0], each measured
                        // with Heron's formula. For example, sides 3, 4, 5 give s = 6, h = 36 and
                        // area 6. A product that rounds to zero or below adds nothing, so no root
                        // of a negative is taken.
                        for (size_t i = 1; i + 1 < p.size(); ++i) {
                            const float a = Vec3Length(Vec3Sub(p[i], p[0]));
                            const float b = Vec3Length(Vec3Sub(p[i + 1], p[i]));
                            const float c = Vec3Length(Vec3Sub(p[0], p[i + 1]));
                            const float s = (a + b + c) * 0.5f;
                            const float h = s * (s - a) * (s - b) * (s - c);
                            if (h > 0.0f) f.area += std::sqrt(h);
                        }
                        (*lists)[size_t(x) * size_t(m.rows) + size_t(z)].push_back(f);
                    }
            }
        }
}

void Cells(std::vector<std::list<Fragment>>* lists) {
    PathMap& m = Map();
    for (int32_t x = 0; x < m.cols; ++x)
        for (int32_t z = 0; z < m.rows; ++z) {
            std::list<Fragment>& list = (*lists)[size_t(x) * size_t(m.rows) + size_t(z)];
            // Within a cell, fragments whose low and floor each differ by under 0.45 and whose
            // normal y values differ by under 0.3 merge into the first one met, which gains their
            // area. Because g skips f, the fragment being merged into is never erased.
            for (auto f = list.begin(); f != list.end(); ++f)
                for (auto g = list.begin(); g != list.end();) {
                    if (g != f && std::fabs(f->low - g->low) < 0.45f && std::fabs(f->floor - g->floor) < 0.45f &&
                        std::fabs(f->normal.y - g->normal.y) < 0.3f) {
                        f->area += g->area;
                        g = list.erase(g);
                    } else {
                        ++g;
                    }
                }
            PathCell& cell = m.columns[size_t(x)][size_t(z)];
            for (auto f = list.begin(); f != list.end(); ++f) {
                PathLayer layer{};
                bool ok = true;
                // The corners are taken in the order (x, z), (x, z+1), (x+1, z+1), (x+1, z). Each
                // is probed 0.01 inside the cell by a downward ray from one unit above the
                // fragment's floor.
                const int32_t cx[4] = {0, 0, 1, 1}, cz[4] = {0, 1, 1, 0};
                for (int k = 0; k < 4; ++k) {
                    Vec3 hit{};
                    if (!Ray({float(x + cx[k]) - m.offX + 0.01f, f->floor + 1.0f, float(z + cz[k]) - m.offZ + 0.01f},
                             {0, -1, 0}, 1000.0f, 1, &hit)) {
                        // A corner with no ground below stores -1000 and rejects the layer. A
                        // corner more than one unit below the fragment's low point also rejects
                        // it, though its height is still stored.
                        layer.corners[k] = -1000.0f;
                        ok = false;
                        continue;
                    }
                    layer.corners[k] = hit.y;
                    if (f->low - 1.0f > hit.y) ok = false;
                }
                // A layer also needs a normal y above 0.788, under 0.9 between its highest and
                // lowest points, and over 0.8 of area. It is rejected when another fragment in the
                // cell reaches more than 0.45 above its floor yet has its low point under 2 above
                // that floor.
                ok = ok && f->normal.y > 0.788f && f->floor - f->low < 0.9f && f->area > 0.8f;
                for (auto g = list.begin(); g != list.end(); ++g)
                    if (g != f && g->floor > f->floor + 0.45f && g->low < f->floor + 2.0f) ok = false;
                if (!ok) continue;
                layer.floor = f->floor;
                layer.low = f->low;
                layer.sector = -1;
                cell.layers.push_back(layer);
                cell.layerCount = int32_t(cell.layers.size());
                cell.flag = 0;
            }
        }
    for (auto& column : m.columns)
        for (PathCell& cell : column) {
            // A bubble sort puts each cell's layers in rising floor order, so layer 0 is the
            // lowest. Flood relies on this order when it takes the first matching layer of a
            // neighbour.
            bool swapped = true;
            while (swapped) {
                swapped = false;
                for (size_t i = 0; i + 1 < cell.layers.size(); ++i)
                    if (cell.layers[i].floor > cell.layers[i + 1].floor) {
                        std::swap(cell.layers[i], cell.layers[i + 1]);
                        swapped = true;
                    }
            }
        }
}

// Returns false when the queue ran full.
bool Flood(const CellRef& seed, int32_t sector) {
    // Fills breadth-first through g_PathQueue. Each entry keeps the round it was added in, and
    // each round scans the whole queue to expand only the previous round's entries, recording the
    // expanded index as parent. Marks are cleared first; the seed gets 3 and other pushed layers
    // get 2, which blocks a second push. The fill ends when a round adds nothing or the queue is
    // full.
    PathMap& m = Map();
    EachLayer([](const CellRef&, PathLayer& l) { l.mark = 0; });
    m.SetMark(seed, 3);
    int32_t count = 0;
    bool full = false;
    int32_t parent = 0, generation = 0;
    auto push = [&](const CellRef& c) {
        PathLayer* l = m.GetLayer(c);
        if (l->mark == 2) return false;
        if (count >= PATH_QUEUE_SIZE) {
            full = true;
            return false;
        }
        g_PathQueue[count++] = PathSearchEntry{parent, generation, c, 0, 0};
        l->sector = sector;
        if (l->mark == 0) l->mark = 2;
        return true;
    };
    push(seed);
    bool pushed = true;
    while (pushed && !full) {
        pushed = false;
        ++generation;
        const int32_t n = count;
        for (int32_t i = 0; i < n && !full; ++i) {
            if (g_PathQueue[i].generation != generation - 1) continue;
            parent = i;
            const CellRef from = g_PathQueue[i].cell;
            const float floor = m.GetLayer(from)->floor;
            // For each in-bounds neighbour, only the first layer whose floor is within 0.95 of
            // this one is tried, which is the lowest such layer. The break stops there whether or
            // not the layer was pushed.
            for (int k = 0; k < 8 && !full; ++k) {
                const int32_t x = from.x + kDx[k], z = from.z + kDz[k];
                if (!m.InBounds(x, z)) continue;
                for (int32_t j = 0; j < m.LayerCount(x, z); ++j)
                    if (std::fabs(m.columns[size_t(x)][size_t(z)].layers[size_t(j)].floor - floor) < 0.95f) {
                        if (push(CellRef{x, z, j})) pushed = true;
                        break;
                    }
            }
        }
    }
    return !full;
}

void Sectors() {
    PathMap& m = Map();
    m.sectorCount = 0;
    bool stopped = false;
    // Each layer still at sector -1, taken in x, z, layer order, seeds a new sector numbered by
    // sectorCount. A full queue stops the scan and leaves the remaining layers at -1, which the
    // counts below skip.
    for (int32_t x = 0; x < m.cols && !stopped; ++x)
        for (int32_t z = 0; z < m.rows && !stopped; ++z)
            for (int32_t k = 0; k < m.LayerCount(x, z) && !stopped; ++k) {
                PathLayer* l = m.GetLayer(CellRef{x, z, k});
                if (l->sector != -1) continue;
                l->sector = m.sectorCount;
                stopped = !Flood(CellRef{x, z, k}, m.sectorCount);
                ++m.sectorCount;
            }
    EachLayer([](const CellRef&, PathLayer& l) { l.mark = 0; });

    m.sectors.assign(size_t(m.sectorCount), PathSector{});
    for (int32_t i = 0; i < m.sectorCount; ++i) m.sectors[size_t(i)].index = i;
    EachLayer([&](const CellRef&, PathLayer& l) {
        if (l.sector >= 0) ++m.sectors[size_t(l.sector)].cellCount;
    });
    // Sectors with fewer than four layers are removed. Their layers are erased from every cell,
    // higher sector numbers shift down by one, and i is not advanced, so the sector moved into
    // slot i is tested next. Example: counts 10, 2, 7 become 10, 7.
    for (int32_t i = 0; i < m.sectorCount;) {
        if (m.sectors[size_t(i)].cellCount >= 4) {
            ++i;
            continue;
        }
        for (int32_t x = 0; x < m.cols; ++x)
            for (int32_t z = 0; z < m.rows; ++z) {
                PathCell& cell = m.columns[size_t(x)][size_t(z)];
                for (int32_t k = 0; k < cell.layerCount;) {
                    if (cell.layers[size_t(k)].sector == i) {
                        cell.layers.erase(cell.layers.begin() + k);
                        --cell.layerCount;
                    } else {
                        ++k;
                    }
                }
                for (PathLayer& l : cell.layers)
                    if (l.sector > i) --l.sector;
            }
        m.sectors.erase(m.sectors.begin() + i);
        --m.sectorCount;
        for (int32_t j = 0; j < m.sectorCount; ++j) m.sectors[size_t(j)].index = j;
    }
    // A swap sort into falling cell count that relabels both sectors' layers on each swap. Counts
    // 3, 9, 5 become 9, 3, 5 at i = 0 and then 9, 5, 3 at i = 1.
    for (int32_t i = 0; i < m.sectorCount; ++i)
        for (int32_t j = i; j < m.sectorCount; ++j)
            if (m.sectors[size_t(i)].cellCount < m.sectors[size_t(j)].cellCount) {
                std::swap(m.sectors[size_t(i)], m.sectors[size_t(j)]);
                EachLayer([&](const CellRef&, PathLayer& l) {
                    if (l.sector == i)
                        l.sector = j;
                    else if (l.sector == j)
                        l.sector = i;
                });
            }
    const uint32_t colours[10] = {0x800000ff, 0x8000ff00, 0x80ffff00, 0x80ff00ff, 0x8000ffff,
                                  0x80000080, 0x80008000, 0x80808000, 0x80800080, 0x80008080};
    for (int32_t i = 0; i < m.sectorCount; ++i) m.sectors[size_t(i)].colour = i < 10 ? colours[i] : 0x80ffffffu;
}

int32_t Candidates(int32_t a, int32_t b, std::vector<CellRef>* starts, std::vector<CellRef>* landings) {
    PathMap& m = Map();
    starts->assign(size_t(kCandidates), kEmpty);
    landings->assign(size_t(kCandidates), kEmpty);
    int32_t stored = 0;
    for (const CellRef& s : m.sectors[size_t(a)].cells)
        for (const CellRef& t : m.sectors[size_t(b)].cells) {
            // A pair within one column is skipped. So is a start that already starts a jump, or a
            // landing that already lands one, so cells taken by earlier sector pairs stay with
            // them.
            if ((s.x == t.x && s.z == t.z) || m.GetLayer(s)->jumpStart || m.GetLayer(t)->jumpLanding) continue;
            Vec3 ps, pt;
            m.CellToWorld(&ps, s);
            m.CellToWorld(&pt, t);
            const float dy = pt.y - ps.y, dx = pt.x - ps.x, dz = pt.z - ps.z;
            const float dh = std::sqrt(dx * dx + dz * dz);
            // The allowed reach is a rise under 8.5 or a drop under 20 within 8.5 across, or a
            // rise under 4.5 or a drop under 5 within 14.5 across. dy > 0 means t is the higher
            // end.
            if (!((-20.0f < dy && dy < 8.5f && dh < 8.5f) || (-5.0f < dy && dy < 4.5f && dh < 14.5f))) continue;
            const Vec3 high = dy > 0.0f ? pt : ps, low = dy > 0.0f ? ps : pt;
            const float top = ps.y > pt.y ? ps.y : pt.y;
            Vec3 hit;
            // Any hit by these mask 0x101 rays drops the pair. They check 6 units above the higher
            // end, |dy| + 6 above the lower end, and three lines from s toward t at 4, 5 and 6
            // above the higher end's height, each dh long.
            if (Ray({high.x, high.y + 0.5f, high.z}, {0, 1, 0}, 6.0f, 0x101, &hit)) continue;
            if (Ray({low.x, low.y + 0.5f, low.z}, {0, 1, 0}, std::fabs(dy) + 6.0f, 0x101, &hit)) continue;
            if (Ray({ps.x, top + 4.0f, ps.z}, {dx, 0, dz}, dh, 0x101, &hit)) continue;
            if (Ray({ps.x, top + 5.0f, ps.z}, {dx, 0, dz}, dh, 0x101, &hit)) continue;
            if (Ray({ps.x, top + 6.0f, ps.z}, {dx, 0, dz}, dh, 0x101, &hit)) continue;
            // Each start is stored once. A later pair with the same start replaces its landing
            // only when CellDistance finds it nearer, and once kCandidates slots are used, new
            // starts are dropped.
            int32_t found = -1;
            for (int32_t i = 0; i < stored && found < 0; ++i)
                if (Same((*starts)[size_t(i)], s)) found = i;
            if (found >= 0) {
                if (m.CellDistance(s, t) < m.CellDistance((*starts)[size_t(found)], (*landings)[size_t(found)]))
                    (*landings)[size_t(found)] = t;
            } else if (stored < kCandidates) {
                (*starts)[size_t(stored)] = s;
                (*landings)[size_t(stored)] = t;
                ++stored;
            }
        }
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t p = 0; p < stored; ++p)
            for (int32_t q = 0; q < stored; ++q) {
                if (p == q) continue;
                CellRef& sp = (*starts)[size_t(p)];
                CellRef& lp = (*landings)[size_t(p)];
                const CellRef& sq = (*starts)[size_t(q)];
                const CellRef& lq = (*landings)[size_t(q)];
                // In two passes, a pair that shares its start or its landing with a shorter pair
                // takes that shorter pair's cells.
                if ((Same(sp, sq) || Same(lp, lq)) && m.CellDistance(sq, lq) < m.CellDistance(sp, lp)) {
                    sp = sq;
                    lp = lq;
                }
            }
    for (int32_t p = 0; p < stored; ++p)
        for (int32_t q = 0; q < stored; ++q) {
            if (p == q) continue;
            const bool sameStart = Same((*starts)[size_t(p)], (*starts)[size_t(q)]);
            const bool sameLanding = Same((*landings)[size_t(p)], (*landings)[size_t(q)]);
            const bool empty = Same((*landings)[size_t(p)], kEmpty);
            // Exact duplicates are cleared, and among pairs sharing a non-empty landing only the
            // lowest slot stays.
            if ((sameStart && sameLanding) || (sameLanding && !empty && p < q)) {
                (*starts)[size_t(q)] = kEmpty;
                (*landings)[size_t(q)] = kEmpty;
            }
        }
    int32_t kept = 0;
    for (int32_t i = 0; i < stored; ++i)
        if (!Same((*starts)[size_t(i)], kEmpty)) ++kept;
    // The result is the number of surviving pairs, capped at a quarter of the smaller sector's
    // cell count and clamped to 1..kCandidates. Sectors of 40 and 10 cells allow 10 / 4 = 2 jumps,
    // and a sector of 4 to 7 cells allows 1.
    int32_t limit = std::min(m.sectors[size_t(a)].cellCount, m.sectors[size_t(b)].cellCount) / 4;
    if (limit > kCandidates) limit = kCandidates;
    if (limit < 1) limit = 1;
    return kept < limit ? kept : limit;
}

// Rebuilds each sector's cell list from the layers. Then, for each ordered pair a ≠ b, it takes
// the first n non-empty slots. n never exceeds the non-empty slots, so jumpCounts[b] equals the
// starts pushed to jumps[b]. The flags and links set on both ends are read by later calls of
// Candidates.
void Jumps() {
    PathMap& m = Map();
    for (PathSector& s : m.sectors) {
        s.cells.clear();
        s.jumpCounts.assign(size_t(m.sectorCount), 0);
        s.jumps.assign(size_t(m.sectorCount), {});
    }
    EachLayer([&](const CellRef& c, PathLayer& l) {
        if (l.sector >= 0) m.sectors[size_t(l.sector)].cells.push_back(c);
    });
    std::vector<CellRef> starts, landings;
    for (int32_t a = 0; a < m.sectorCount; ++a)
        for (int32_t b = 0; b < m.sectorCount; ++b) {
            if (a == b) continue;
            const int32_t n = Candidates(a, b, &starts, &landings);
            int32_t taken = 0;
            for (size_t i = 0; i < starts.size() && taken < n; ++i) {
                if (Same(starts[i], kEmpty)) continue;
                m.sectors[size_t(a)].jumps[size_t(b)].push_back(starts[i]);
                m.GetLayer(starts[i])->jumpStart = 1;
                m.GetLayer(starts[i])->jumpTarget = landings[i];
                m.GetLayer(landings[i])->jumpLanding = 1;
                m.GetLayer(landings[i])->jumpSource = starts[i];
                ++taken;
            }
            m.sectors[size_t(a)].jumpCounts[size_t(b)] = n;
        }
}

void Access() {
    PathMap& m = Map();
    for (int32_t i = 0; i < m.sectorCount; ++i) {
        bool entered = false;
        EachLayer([&](const CellRef&, PathLayer& l) {
            if (l.sector == i && (l.jumpLanding || l.portal)) entered = true;
        });
        // A sector with no layer that is a jump landing or a portal is marked isolated, and its
        // colour is overwritten.
        if (!entered) {
            m.sectors[size_t(i)].isolated = 1;
            m.sectors[size_t(i)].colour = 0x80ff0000u;
        }
    }
    for (int32_t a = 0; a < m.sectorCount; ++a) {
        PathSector& from = m.sectors[size_t(a)];
        from.reach.assign(size_t(m.sectorCount), 0);
        from.reach[size_t(a)] = 1;
        for (int32_t b = 0; b < m.sectorCount; ++b) {
            if (b == a) continue;
            // reach[b] stays 0 when FindPath finds no way between the two sectors' first cells
            // within PATH_QUEUE_SIZE. It becomes 1 for a path, and 2 when any of the path's cells
            // lie outside both a and b. cells[0] exists because every sector that remains has at
            // least four layers.
            const SearchResult r = FindPath(from.cells[0], m.sectors[size_t(b)].cells[0], PATH_QUEUE_SIZE);
            if (!r.found) continue;
            from.reach[size_t(b)] = 1;
            for (const CellRef& c : r.path)
                if (m.SectorOf(c) != a && m.SectorOf(c) != b) from.reach[size_t(b)] = 2;
        }
    }
}

}  // namespace
}  // namespace buildsteps

bool BuildPathMap() {
    using namespace buildsteps;
    PathMap& m = Map();
    // The map is freed first, so a build that fails below leaves it freed. The build fails with no
    // octree, no collision vertex, or an x or z span of 4096 or more.
    m.Free();
    const CollisionOctree* octree = SceneCollisionOctree();
    if (!octree) return false;
    m.min = Vec3{10000.0f, 10000.0f, 10000.0f};
    m.max = Vec3{-10000.0f, -10000.0f, -10000.0f};
    bool any = false;
    for (const CollisionMesh& mesh : octree->Meshes())
        for (const Vec3& v : mesh.vertices) {
            any = true;
            if (v.x < m.min.x) m.min.x = v.x;
            if (v.y < m.min.y) m.min.y = v.y;
            if (v.z < m.min.z) m.min.z = v.z;
            if (v.x > m.max.x) m.max.x = v.x;
            if (v.y > m.max.y) m.max.y = v.y;
            if (v.z > m.max.z) m.max.z = v.z;
        }
    if (!any || m.max.x - m.min.x >= 4096.0f || m.max.z - m.min.z >= 4096.0f) return false;
    // One cell per unit of span, plus one. For example, min.x = -10.3 and max.x = 20.6 give a span
    // of 30.9, 31 columns and offX 10.3, so x = 20.6 falls in column 30.
    const int32_t cols = int32_t(m.max.x - m.min.x) + 1, rows = int32_t(m.max.z - m.min.z) + 1;
    m.Allocate(cols, rows);
    m.offX = -m.min.x;
    m.offZ = -m.min.z;
    std::vector<std::list<Fragment>> lists(size_t(cols) * size_t(rows));
    // The steps must run in this order, since each reads what the one before wrote. Access in
    // particular reads the portal flags that SetupSpringsAndPortals sets on the finished layers.
    Faces(&lists);
    Cells(&lists);
    g_Scenario.SetupSpringsAndPortals();
    Sectors();
    Jumps();
    Access();
    return true;
}

}  // namespace reference
