# Motion export.
#
# bvh_text/ the BVH text parser, fed hierarchies and value records in pieces
tk_add_test_folder(test_app_export_bvh_text ${CMAKE_CURRENT_LIST_DIR}/bvh_text tk_bvh_text)
