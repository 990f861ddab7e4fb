// The karate figure as the fight opens it, for the benchmarks: karate.tkm
// with its materials (lit, sorted with flag 5), karate.seq in the compact
// layout and karate.cam, all from the show's archive (bench_archive_open
// first).
#pragma once

#include <cstdint>
#include <cstdlib>

#include "data/archive.h"
#include "objects/object_render.h"
#include "objects/object_sequence.h"

struct KarateFigure {
    ObjectScene* scene = new ObjectScene;
    Sequence sequence;
    ObjectCamera camera;
    uint8_t* seq = nullptr;  // the sequence reads its frames from here
    bool ok = false;

    KarateFigure()
    {
        object_scene_reset(*scene, ObjectVariant::Lit);
        scene->sort_flag = 5;
        uint8_t* tkm = archive_extract("karate.tkm");
        uint8_t* cam = archive_extract("karate.cam");
        seq = archive_extract("karate.seq");
        bool no_memory = false;
        ok = tkm && seq && cam &&
             load_object(*scene, tkm, archive_file_size("karate.tkm"), 0, 0, 0, archive_material_source()).status ==
                 OBJECT_OK &&
             open_sequence(sequence, seq, archive_file_size("karate.seq"), SequenceLayout::Compact, *scene) &&
             open_object_camera(camera, cam, archive_file_size("karate.cam"), no_memory);
        std::free(tkm);
        std::free(cam);
    }
    ~KarateFigure()
    {
        std::free(seq);
        free_object_camera(camera);
        object_scene_free(*scene);
        delete scene;
    }
    KarateFigure(const KarateFigure&) = delete;
    KarateFigure& operator=(const KarateFigure&) = delete;
};
