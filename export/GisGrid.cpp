// SPDX-License-Identifier: MIT
#include "export/GisGrid.h"

#include "files/AtomicFileWriter.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace cellweave {
namespace {

using LatticeKey = std::pair<std::int64_t, std::int64_t>;

// GDAL reports through a global handler that prints to standard error; while a file is written
// its messages are kept quiet and the last one becomes the failure's reason.
class QuietGdal {
  public:
    QuietGdal() {
        static std::once_flag registered;
        std::call_once(registered, [] { GDALAllRegister(); });
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
    static std::string LastMessage(const std::string& fallback) {
        const char* message = CPLGetLastErrorMsg();
        return message != nullptr && *message != '\0' ? message : fallback;
    }
};

// A folder in GDAL's memory file system, removed with everything GDAL put into it (SQLite's
// journal included). The file is written there whole and copied out through the atomic writer,
// so that a failure half-way leaves the target as it was.
class MemoryFolder {
  public:
    MemoryFolder() {
        static std::atomic<unsigned> counter{0};
        folder_ = "/vsimem/cellweave-gis-" + std::to_string(counter++) + "/";
        VSIMkdir(folder_.c_str(), 0755);
    }
    ~MemoryFolder() { VSIRmdirRecursive(folder_.c_str()); }
    MemoryFolder(const MemoryFolder&) = delete;
    MemoryFolder& operator=(const MemoryFolder&) = delete;
    std::string File(const std::string& name) const { return folder_ + name; }

  private:
    std::string folder_;
};

struct Dataset {
    GDALDatasetH Handle = nullptr;
    ~Dataset() {
        if (Handle != nullptr) GDALClose(Handle);
    }
    // Closing is where GeoJSON and SQLite finish the file, so its errors count.
    bool Close() {
        CPLErrorReset();
        GDALClose(Handle);
        Handle = nullptr;
        return CPLGetLastErrorType() < CE_Failure;
    }
};

struct SpatialReference {
    OGRSpatialReferenceH Handle = nullptr;
    ~SpatialReference() {
        if (Handle != nullptr) OSRRelease(Handle);
    }
};

// Every corner of the lattice once: a hex takes the numbers its first neighbour put there, so
// that shared corners are the same doubles whatever arithmetic reached them.
class LatticeCorners {
  public:
    LatticeCorners(const HexLayout& layout, const GisOptions& options, std::int64_t offsetX,
                   std::int64_t offsetY)
        : layout_(layout), options_(options), offsetX_(offsetX), offsetY_(offsetY) {}

    // The six corners of hex (i, j) with their keys, in the layout's clockwise order.
    std::array<std::pair<LatticeKey, RealPoint>, 6> Of(std::int32_t i, std::int32_t j) {
        const std::array<IntPoint, 6> keys = layout_.Corners(i, j);
        const std::array<RealPoint, 6> real = layout_.RealCorners(i, j);
        std::array<std::pair<LatticeKey, RealPoint>, 6> corners;
        for (std::size_t k = 0; k < 6; ++k) {
            const LatticeKey key{keys[k].X, keys[k].Y};
            auto [at, fresh] = table_.try_emplace(key);
            if (fresh) {
                at->second = MapPoint(options_, {real[k].X + static_cast<double>(offsetX_),
                                                 real[k].Y + static_cast<double>(offsetY_)});
            }
            corners[k] = {key, at->second};
        }
        return corners;
    }

  private:
    const HexLayout& layout_;
    const GisOptions& options_;
    std::int64_t offsetX_, offsetY_;
    std::map<LatticeKey, RealPoint> table_;
};

bool AddField(OGRLayerH layer, const char* name, OGRFieldType type) {
    OGRFieldDefnH field = OGR_Fld_Create(name, type);
    const bool added = OGR_L_CreateField(layer, field, TRUE) == OGRERR_NONE;
    OGR_Fld_Destroy(field);
    return added;
}

struct Feature {
    OGRFeatureH Handle;
    explicit Feature(OGRLayerH layer) : Handle(OGR_F_Create(OGR_L_GetLayerDefn(layer))) {}
    ~Feature() { OGR_F_Destroy(Handle); }
    Feature(const Feature&) = delete;
    Feature& operator=(const Feature&) = delete;
};

Status Failed(const std::string& path, const std::string& fallback) {
    return Status::Failure("Cannot write \"" + path + "\": " + QuietGdal::LastMessage(fallback));
}

// The hexes' layer: polygons with the coordinates of every system, and the edges' layer when
// asked, into one dataset (GeoPackage) or into a dataset each (GeoJSON holds one layer).
Status WriteLayers(const std::string& path, GDALDatasetH hexesSet, GDALDatasetH edgesSet,
                   const HexLayout& layout, const GisOptions& options, std::int64_t offsetX,
                   std::int64_t offsetY) {
    SpatialReference srs;
    if (options.Epsg != 0) {
        srs.Handle = OSRNewSpatialReference(nullptr);
        if (OSRImportFromEPSG(srs.Handle, options.Epsg) != OGRERR_NONE)
            return Failed(path, "unknown coordinate system EPSG:" + std::to_string(options.Epsg));
        OSRSetAxisMappingStrategy(srs.Handle, OAMS_TRADITIONAL_GIS_ORDER);
    }
    OGRLayerH hexes = GDALDatasetCreateLayer(hexesSet, "hexes", srs.Handle, wkbPolygon, nullptr);
    if (hexes == nullptr) return Failed(path, "cannot create the layer of hexes");
    static const char* const IntegerFields[] = {"column", "row", "q",    "r",   "x",
                                                "y",      "z",   "dcol", "drow"};
    bool fields = AddField(hexes, "label", OFTString);
    for (const char* name : IntegerFields) fields = fields && AddField(hexes, name, OFTInteger);
    fields = fields && AddField(hexes, "centre_x", OFTReal) && AddField(hexes, "centre_y", OFTReal);
    if (!fields) return Failed(path, "cannot add the fields of the hexes");

    OGRLayerH edges = nullptr;
    if (edgesSet != nullptr) {
        edges = GDALDatasetCreateLayer(edgesSet, "edges", srs.Handle, wkbLineString, nullptr);
        if (edges == nullptr || !AddField(edges, "hexes", OFTInteger))
            return Failed(path, "cannot create the layer of edges");
    }

    LatticeCorners lattice(layout, options, offsetX, offsetY);
    // Each side once, with the number of the grid's hexes it borders (1 on the outline).
    std::map<std::pair<LatticeKey, LatticeKey>, std::pair<std::pair<RealPoint, RealPoint>, int>>
        sides;
    std::vector<std::pair<LatticeKey, LatticeKey>> sideOrder;
    for (std::int32_t i = 0; i < layout.Columns(); ++i) {
        for (std::int32_t j = 0; j < layout.Rows(); ++j) {
            const auto corners = lattice.Of(i, j);
            OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
            // Clockwise on the picture is counter-clockwise once y points up, as exterior rings
            // are in GeoJSON.
            for (std::size_t k = 0; k <= 6; ++k)
                OGR_G_AddPoint_2D(ring, corners[k % 6].second.X, corners[k % 6].second.Y);
            OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
            OGR_G_AddGeometryDirectly(polygon, ring);

            Feature feature(hexes);
            const HexCoordinates c = layout.Coordinates(i, j);
            const RealPoint centre = layout.Centre(i, j);
            const RealPoint mapped = MapPoint(options, {centre.X + static_cast<double>(offsetX),
                                                        centre.Y + static_cast<double>(offsetY)});
            // Cube coordinates: x = q, z = r, y = s, so that x + y + z = 0.
            const int values[] = {c.Column, c.Row,           c.Q,         c.R, c.Q, c.S,
                                  c.R,      c.DoubledColumn, c.DoubledRow};
            OGR_F_SetFieldString(feature.Handle, 0, layout.LabelText(i, j).c_str());
            for (int f = 0; f < 9; ++f) OGR_F_SetFieldInteger(feature.Handle, 1 + f, values[f]);
            OGR_F_SetFieldDouble(feature.Handle, 10, mapped.X);
            OGR_F_SetFieldDouble(feature.Handle, 11, mapped.Y);
            OGR_F_SetGeometryDirectly(feature.Handle, polygon);
            if (OGR_L_CreateFeature(hexes, feature.Handle) != OGRERR_NONE)
                return Failed(path, "cannot add a hex");

            if (edges == nullptr) continue;
            for (std::size_t k = 0; k < 6; ++k) {
                auto from = corners[k], to = corners[(k + 1) % 6];
                if (to.first < from.first) std::swap(from, to);
                auto [at, fresh] = sides.try_emplace(
                    {from.first, to.first}, std::pair{std::pair{from.second, to.second}, 0});
                if (fresh) sideOrder.push_back(at->first);
                ++at->second.second;
            }
        }
    }
    for (const auto& key : sideOrder) {
        const auto& [ends, count] = sides.at(key);
        OGRGeometryH line = OGR_G_CreateGeometry(wkbLineString);
        OGR_G_AddPoint_2D(line, ends.first.X, ends.first.Y);
        OGR_G_AddPoint_2D(line, ends.second.X, ends.second.Y);
        Feature feature(edges);
        OGR_F_SetFieldInteger(feature.Handle, 0, count);
        OGR_F_SetGeometryDirectly(feature.Handle, line);
        if (OGR_L_CreateFeature(edges, feature.Handle) != OGRERR_NONE)
            return Failed(path, "cannot add an edge");
    }
    return Status::Ok();
}

Status CopyOut(const std::string& memoryFile, AtomicFileWriter& file) {
    vsi_l_offset length = 0;
    GByte* bytes = VSIGetMemFileBuffer(memoryFile.c_str(), &length, FALSE);
    if (bytes == nullptr) return Status::Failure("GDAL wrote nothing");
    return file.Write(bytes, static_cast<std::size_t>(length));
}

// GeoJSON holds one layer: the edges go into a file of their own beside it.
std::string EdgesFileName(const std::string& path) {
    const std::filesystem::path p(path);
    return (p.parent_path() / (p.stem().string() + "-edges" + p.extension().string())).string();
}

} // namespace

RealPoint MapPoint(const GisOptions& options, RealPoint pixel) {
    if (!options.Georef) return {pixel.X, -pixel.Y};
    const Georeference& g = *options.Georef;
    return {g.X0 + g.Size * pixel.X, g.Y0 - g.Size * pixel.Y};
}

Status WriteGisGrid(const std::string& path, GisFormat format, const HexLayout& layout,
                    const GisOptions& options, std::int64_t offsetX, std::int64_t offsetY) {
    // The targets are opened first, so that a folder that does not take them is known before
    // any work.
    AtomicFileWriter file(TemporaryFile::Named);
    if (Status opened = file.Open(path); !opened) return opened;
    const bool json = format == GisFormat::GeoJson;
    const bool separateEdges = json && options.Edges;
    const std::string edgesPath = EdgesFileName(path);
    AtomicFileWriter edgesFile(TemporaryFile::Named);
    if (separateEdges) {
        if (Status opened = edgesFile.Open(edgesPath); !opened) return opened;
    }

    QuietGdal quiet;
    GDALDriverH driver = GDALGetDriverByName(json ? "GeoJSON" : "GPKG");
    if (driver == nullptr) return Failed(path, "GDAL has no driver for the format");
    MemoryFolder memory;
    const std::string hexesMemory = memory.File(json ? "hexes.geojson" : "grid.gpkg");
    const std::string edgesMemory = memory.File("edges.geojson");
    Dataset hexesSet, edgesSet;
    hexesSet.Handle = GDALCreate(driver, hexesMemory.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (hexesSet.Handle == nullptr) return Failed(path, "GDAL cannot create the file");
    if (separateEdges) {
        edgesSet.Handle = GDALCreate(driver, edgesMemory.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        if (edgesSet.Handle == nullptr) return Failed(edgesPath, "GDAL cannot create the file");
    }
    // One transaction: SQLite would otherwise commit every feature on its own.
    const bool transaction = GDALDatasetStartTransaction(hexesSet.Handle, FALSE) == OGRERR_NONE;
    GDALDatasetH edgesInto = !options.Edges  ? nullptr
                             : separateEdges ? edgesSet.Handle
                                             : hexesSet.Handle;
    if (Status written =
            WriteLayers(path, hexesSet.Handle, edgesInto, layout, options, offsetX, offsetY);
        !written)
        return written;
    if (transaction && GDALDatasetCommitTransaction(hexesSet.Handle) != OGRERR_NONE)
        return Failed(path, "cannot commit the features");
    if (!hexesSet.Close()) return Failed(path, "GDAL cannot finish the file");
    if (separateEdges && !edgesSet.Close()) return Failed(edgesPath, "GDAL cannot finish the file");

    if (Status copied = CopyOut(hexesMemory, file); !copied) return copied;
    if (separateEdges) {
        if (Status copied = CopyOut(edgesMemory, edgesFile); !copied) return copied;
        if (Status committed = edgesFile.Commit(); !committed) return committed;
    }
    return file.Commit();
}

std::string WorldFileName(const std::string& picturePath) {
    std::filesystem::path p(picturePath);
    std::string extension = p.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (extension.size() < 3) return picturePath + "w";
    const std::string world = std::string(".") + extension[1] + extension.back() + "w";
    return p.replace_extension(world).string();
}

std::string WorldFileText(const GisOptions& options) {
    const Georeference g = options.Georef.value_or(Georeference{});
    // The transform names the centre of the top-left pixel.
    const double values[] = {g.Size, 0, 0, -g.Size, g.X0 + g.Size / 2, g.Y0 - g.Size / 2};
    std::string text;
    for (const double value : values) {
        char line[64];
        std::snprintf(line, sizeof line, "%.17g\n", value);
        text += line;
    }
    return text;
}

Status WriteWorldFile(const std::string& picturePath, const GisOptions& options) {
    AtomicFileWriter file;
    if (Status opened = file.Open(WorldFileName(picturePath)); !opened) return opened;
    const std::string text = WorldFileText(options);
    if (Status written = file.Write(text.data(), text.size()); !written) return written;
    return file.Commit();
}

} // namespace cellweave
