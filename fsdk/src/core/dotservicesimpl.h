// The graph model behind the design renderer: directed graphs in the dot
// language (nodes with attributes, record nodes whose label is a tree of
// fields with ports, edges between nodes or fields), built, written and
// dropped within one rendering.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fsdk {

class DotServices {
public:
    class GraphElementAttributeCollection {
    public:
        // Inserts or replaces.
        void setAttribute(const std::string& name, const std::string& value);
        // The value; the name must be present.
        const std::string& getAttributeValue(const std::string& name) const;
        bool isEmpty() const { return m_attributeNameToValueMap.empty(); }
        std::vector<std::string> getAllAttributesVector() const;
        // "" or [name="value",...] in name order, values quote-escaped.
        std::string getDotDeclaration() const;

    private:
        std::map<std::string, std::string> m_attributeNameToValueMap;
    };

    class GraphNode {
    public:
        static std::shared_ptr<GraphNode> create(const std::string& name);
        explicit GraphNode(const std::string& name) : m_name(name) {}
        GraphNode(const GraphNode&) = default;
        virtual ~GraphNode();

        // The quoted name, then the attributes, then ";".
        virtual std::string getDotDeclaration() const;

        const std::string& getName() const { return m_name; }
        std::string getDotName() const;
        void setColour(const std::string& colour) { setAttribute("color", colour); }
        void setShape(const std::string& shape) { setAttribute("shape", shape); }
        void setStyle(const std::string& style) { setAttribute("style", style); }
        void setFillColour(const std::string& colour);

        bool operator==(const GraphNode& other) const { return m_name == other.m_name; }
        bool operator!=(const GraphNode& other) const { return m_name != other.m_name; }
        bool operator<(const GraphNode& other) const { return m_name < other.m_name; }

    protected:
        void setAttribute(const std::string& name, const std::string& value) { m_attributes.setAttribute(name, value); }

    private:
        std::string m_name;
        GraphElementAttributeCollection m_attributes;
    };

    // A node of shape "record" labelled by its field tree.
    class RecordGraphNode : public GraphNode {
    public:
        class FieldTreeNode {
        public:
            enum Kind { LEAF = 0, NON_LEAF = 1 };
            explicit FieldTreeNode(Kind kind) : m_kind(kind) {}
            virtual ~FieldTreeNode();
            Kind getKind() const { return m_kind; }

        private:
            Kind m_kind;
        };

        // A field with a port name (an edge end) and a text.
        class FieldTreeLeaf : public FieldTreeNode {
        public:
            static std::shared_ptr<FieldTreeLeaf> create(const std::string& portName, const std::string& text);
            FieldTreeLeaf(const std::string& portName, const std::string& text)
                : FieldTreeNode(LEAF), m_portName(portName), m_text(text) {}
            const std::string& getPortName() const { return m_portName; }
            const std::string& getText() const { return m_text; }

        private:
            std::string m_portName;
            std::string m_text;
        };

        // Fields side by side; nested groups alternate direction.
        class FieldTreeNonLeaf : public FieldTreeNode {
        public:
            static std::shared_ptr<FieldTreeNonLeaf> create();
            FieldTreeNonLeaf() : FieldTreeNode(NON_LEAF) {}
            void addChild(const std::shared_ptr<const FieldTreeNode>& child) { m_children.push_back(child); }
            std::vector<std::shared_ptr<const FieldTreeNode>> getChildren() const { return m_children; }

        private:
            std::vector<std::shared_ptr<const FieldTreeNode>> m_children;
        };

        static std::shared_ptr<RecordGraphNode> create(const std::string& name,
                                                       const std::shared_ptr<const FieldTreeNode>& fieldTree);
        RecordGraphNode(const std::string& name, const std::shared_ptr<const FieldTreeNode>& fieldTree);

    private:
        std::shared_ptr<const FieldTreeNode> m_fieldTree;
    };

    enum EdgeEndType { NODE_END = 0, LEAF_END = 1 };

    // Ends compare by type (node ends first), then node name, then port name.
    class EdgeEnd {
    public:
        explicit EdgeEnd(EdgeEndType type) : m_type(type) {}
        virtual ~EdgeEnd();
        virtual std::string getDotDeclaration() const = 0;
        EdgeEndType getType() const { return m_type; }
        bool operator==(const EdgeEnd& other) const;
        bool operator!=(const EdgeEnd& other) const { return !(*this == other); }
        bool operator<(const EdgeEnd& other) const;

    protected:
        virtual const std::string& nodeName() const = 0;
        virtual const std::string& portName() const = 0;

    private:
        EdgeEndType m_type;
    };

    class NodeEdgeEnd : public EdgeEnd {
    public:
        static std::shared_ptr<const EdgeEnd> create(const GraphNode* node);
        explicit NodeEdgeEnd(const GraphNode* node) : EdgeEnd(NODE_END), m_node(node) {}
        std::string getDotDeclaration() const override { return m_node->getDotName(); }

    protected:
        const std::string& nodeName() const override { return m_node->getName(); }
        const std::string& portName() const override;

    private:
        const GraphNode* m_node;
    };

    class LeafEdgeEnd : public EdgeEnd {
    public:
        static std::shared_ptr<const EdgeEnd> create(const RecordGraphNode* node,
                                                     const RecordGraphNode::FieldTreeLeaf* leaf);
        LeafEdgeEnd(const RecordGraphNode* node, const RecordGraphNode::FieldTreeLeaf* leaf)
            : EdgeEnd(LEAF_END), m_node(node), m_leaf(leaf) {}
        std::string getDotDeclaration() const override;

    protected:
        const std::string& nodeName() const override { return m_node->getName(); }
        const std::string& portName() const override { return m_leaf->getPortName(); }

    private:
        const RecordGraphNode* m_node;
        const RecordGraphNode::FieldTreeLeaf* m_leaf;
    };

    // Edges compare by their ends alone.
    class GraphEdge {
    public:
        GraphEdge(const std::shared_ptr<const EdgeEnd>& from, const std::shared_ptr<const EdgeEnd>& to)
            : m_from(from), m_to(to), m_backEdge(false) {}

        void setAsBackEdge();
        void unsetAsBackEdge();
        bool isBackEdge() const { return m_backEdge; }
        std::string getDotDeclaration() const;

        bool operator==(const GraphEdge& other) const { return *m_from == *other.m_from && *m_to == *other.m_to; }
        bool operator<(const GraphEdge& other) const;

    private:
        GraphElementAttributeCollection m_attributes;
        std::shared_ptr<const EdgeEnd> m_from;
        std::shared_ptr<const EdgeEnd> m_to;
        bool m_backEdge;
    };

    class DotGraph {
    public:
        enum LayoutDirection { TOP_TO_BOTTOM = 0, LEFT_TO_RIGHT = 1 };
        static const LayoutDirection DEFAULT_LAYOUT_DIRECTION_IN_DOT = TOP_TO_BOTTOM;

        explicit DotGraph(const std::string& name) : m_name(name), m_direction(DEFAULT_LAYOUT_DIRECTION_IN_DOT) {}

        const std::string& getName() const { return m_name; }
        LayoutDirection getLayoutDirection() const { return m_direction; }
        void setLayoutDirection(LayoutDirection direction) { m_direction = direction; }

        // Node names are unique within a graph.
        void addNode(const std::shared_ptr<const GraphNode>& node);
        // An edge between the same two ends as an earlier one is dropped.
        void addEdge(const GraphEdge& edge);
        std::vector<const GraphNode*> getNodes() const;
        std::vector<GraphEdge> getEdges() const { return m_edges; }

    private:
        struct NameLess {
            bool operator()(const std::shared_ptr<const GraphNode>& a,
                            const std::shared_ptr<const GraphNode>& b) const {
                return *a < *b;
            }
        };

        std::string m_name;
        LayoutDirection m_direction;
        std::vector<std::shared_ptr<const GraphNode>> m_nodes;
        std::vector<GraphEdge> m_edges;
        std::set<std::shared_ptr<const GraphNode>, NameLess> m_nodesSet;
        std::set<GraphEdge> m_edgesSet;
    };

    // Text for a double-quoted dot string: every quote escaped, and every
    // run of backslashes before a quote or at the end made even, so that the
    // string always ends where it should.
    static std::string escapeQuotes(const std::string& text);

    // Writes the graph to the file, replacing it; false when the file could
    // not be written.
    static bool writeDotGraph(const DotGraph& graph, const std::string& fileName);
};

}  // namespace fsdk
