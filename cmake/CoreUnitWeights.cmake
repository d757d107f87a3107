# The compositor's units that take long alone (paths below compositor/) weigh
# more in the library's unity groups (cmake/UnityGroups.cmake), whose budget is
# eight ordinary units: 4 fills half a group, 8 is compiled alone, so that no
# group becomes a slow unit of its own.
set(kBrivelCoreUnitWeights
  src/config/fields/input_table.cpp 8 src/config/fields/output_table.cpp 8
  src/config/fields/layout_table.cpp 8 src/config/fields/animation_table.cpp 8
  src/server/server_effects.cpp 8 src/overview/overview_shortcuts.cpp 8
  src/view/view_lifecycle.cpp 8 src/eis/input_capture_permissions.cpp 8
  src/config/config_store.cpp 8 src/ipc/ipc_action_request.cpp 8 src/server/server.cpp 8
  src/config/config_commands.cpp 8 src/server/displaced_windows.cpp 8
  src/server/displaced_restore.cpp 8
  src/config/fields/window_rule_table.cpp 8 src/config/fields/keybinds_table.cpp 8
  src/ui/cheatsheet_layout.cpp 8 src/ui/cheatsheet.cpp 8
  src/ui/quit_confirm.cpp 4 src/server/server_ipc.cpp 4 src/server/ipc_color_query.cpp 4
  src/server/close_snapshot.cpp 4 src/server/ipc_effects_query.cpp 4
  src/server/ipc_config_replace.cpp 4 src/server/server_input.cpp 4 src/config/config_merge.cpp 8
  src/config/config_parse.cpp 8 src/config/fields/appearance_table.cpp 4
  src/config/fields/hot_corners_table.cpp 4 src/config/fields/security_context_rule_table.cpp 4
  src/server/ipc_output_queries.cpp 4 src/server/image_capture.cpp 4 src/input/keyboard.cpp 4
  src/config/config_schema.cpp 8 src/overview/overview_cards.cpp 4
  src/server/ipc_window_queries.cpp 4 src/ipc/ipc_json.cpp 4 src/server/server_keybinds.cpp 4
  src/ipc/ipc_client.cpp 4 src/config/fields/pointer_fields.cpp 4
  src/server/server_drm_lease.cpp 4 src/view/view_opening_rules.cpp 4
  src/keybinds/action_string.cpp 4 src/output/drm_exclusion.cpp 4
  src/server/server_input_capture.cpp 4 src/server/server_config.cpp 4 src/output/output.cpp 4
  # Groups of these stayed over 15 s: two at a time.
  src/config/fields/general_table.cpp 4 src/config/fields/layer_rule_table.cpp 4
  src/config/fields/leaf_fields.cpp 4
  src/config/config_change.cpp 4 src/config/config_fields.cpp 4
  src/config/effect_references.cpp 4 src/config/registry.cpp 4
  src/effects/effect_selection.cpp 4 src/effects/preset_pool_readers.cpp 4 src/effects/effects_table.cpp 4
  src/effects/output_effects.cpp 4
  src/app/logger.cpp 4 src/app/session_environment.cpp 4 src/app/text_format.cpp 4
  src/app/text_width.cpp 4)
