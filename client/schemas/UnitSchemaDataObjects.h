#pragma once
// The registration of the custom-field data objects, called by the start-up hub.

// Options, definitions (with the selector that picks the class of a field type), the
// collection, schemas with their pages, fields, folders and collections, the instance classes
// with their attachments and quick form, and the reviews.
void RegisterSchemaDataObjects();
